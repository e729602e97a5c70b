// The telnet layer, the protocol stage of the telnet kind: splits a received chunk into telnet commands
// and data runs, answers negotiation.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>

namespace velmo {

// Walks one received chunk: commands are collected and answered, data runs go to the interpreter.
void processReceivedChunk(TermConnection& c, const uint8_t* data, size_t size);

// IAC SB NAWS columns rows IAC SE, in one send: the answer to the host's DO NAWS. A later change of the
// screen's size sends nothing of itself.
void sendWindowSize(TermConnection& c);

} // namespace velmo
