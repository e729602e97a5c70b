// Visitors that read or write plain fields in file order, so that a record's layout is listed once (in a
// visit function) and shared by its reader and its writer. A field that does not fit in the data keeps
// its value, and so does every field after it.
#pragma once

#include "sites/byte_io.h"

#include <cstddef>
#include <cstdint>

namespace velmo {

struct FieldReader {
    ByteReader& in;
    void u8(uint8_t& v) { in.readU8(v); }
    void u16(uint16_t& v) { in.readU16(v); }
    void u32(uint32_t& v) { in.readU32(v); }
    void i32(int32_t& v) { in.readI32(v); }
    void bytes(void* p, size_t n) { in.readBytes(p, n); }
};

struct FieldWriter {
    ByteWriter& out;
    void u8(const uint8_t& v) { out.writeU8(v); }
    void u16(const uint16_t& v) { out.writeU16(v); }
    void u32(const uint32_t& v) { out.writeU32(v); }
    void i32(const int32_t& v) { out.writeI32(v); }
    void bytes(const void* p, size_t n) { out.writeBytes(p, n); }
};

} // namespace velmo
