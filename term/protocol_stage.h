// Between a connection's transport and its interpreter: what the connection's kind does with received
// bytes. The telnet kind answers the telnet commands among them (term/telnet.h); a kind whose transport
// already took its protocol off (SSH, WebSocket) hands the plain bytes to the interpreter.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>

namespace velmo {

// One chunk as a transport delivered it.
void receiveFromHost(TermConnection& c, const uint8_t* data, size_t size);

// Plain bytes to the interpreter. A 0xFF byte is no character of the hosts' encoding and is dropped, as
// in local echo.
void receivePlainBytes(TermConnection& c, const uint8_t* data, size_t size);

} // namespace velmo
