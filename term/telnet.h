// The telnet layer: splits a received chunk into telnet commands and data runs, answers negotiation.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>

namespace velmo {

inline constexpr size_t kReceiveBufferSize = 4096;

// The receive buffer shared by all connections (every chunk is handled completely before the next).
uint8_t* sharedReceiveBuffer();

// Walks one received chunk: commands are collected and answered, data runs go to the interpreter.
void processReceivedChunk(TermConnection& c, const uint8_t* data, size_t size);

// IAC SB NAWS columns rows IAC SE, in one send.
void sendWindowSize(TermConnection& c);

} // namespace velmo
