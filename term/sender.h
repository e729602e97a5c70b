// Everything a connection sends goes through sendData.
#pragma once

#include "term/term_connection.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo {

// Hands the bytes to the transport and restarts the idle counter.
void sendData(TermConnection& c, const uint8_t* data, size_t size);
inline void sendData(TermConnection& c, std::string_view bytes) {
    sendData(c, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace velmo
