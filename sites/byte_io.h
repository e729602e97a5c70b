// Little-endian field readers and writers over in-memory bytes. Readers never read past the data: a
// read that does not fit fails and leaves its target unchanged, and every later read fails too.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmo {

// pos must never exceed size: readBytes subtracts them as unsigned numbers, so code that moves pos
// directly has to keep this or the bounds check would wrap round. The reader only points at the
// bytes, which must outlive it.
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    ByteReader() = default;
    explicit ByteReader(std::string_view bytes)
        : data(reinterpret_cast<const uint8_t*>(bytes.data())), size(bytes.size()) {}

    // Zero after a failure as well, so a loop on atEnd() stops then too; only `failed` tells
    // cut-off data from a finished read.
    size_t remaining() const { return failed ? 0 : size - pos; }
    bool atEnd() const { return remaining() == 0; }

    bool readBytes(void* out, size_t n) {
        // Comparing with size - pos avoids the sum pos + n, which could overflow for a huge n.
        if (failed || n > size - pos) {
            failed = true;
            return false;
        }
        if (n) std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    bool readU32(uint32_t& v) { return readLe(v, 4); }
    bool readI32(int32_t& v) {
        uint32_t u;
        if (!readU32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool readU16(uint16_t& v) { return readLe(v, 2); }
    bool readU8(uint8_t& v) { return readBytes(&v, 1); }

private:
    template <class T> bool readLe(T& v, int n) {
        uint8_t b[8];
        if (!readBytes(b, static_cast<size_t>(n))) return false;
        uint64_t x = 0;
        // From the last byte down: the bytes 34 12 give 0x12, then 0x1234.
        for (int i = n - 1; i >= 0; --i) x = (x << 8) | b[i];
        v = static_cast<T>(x);
        return true;
    }
};

struct ByteWriter {
    std::string bytes;

    void writeBytes(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    void writeU32(uint32_t v) { writeLe(v, 4); }
    void writeI32(int32_t v) { writeLe(static_cast<uint32_t>(v), 4); }
    void writeU16(uint16_t v) { writeLe(v, 2); }
    void writeU8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }

private:
    void writeLe(uint64_t v, int n) {
        // Lowest byte first: 0x1234 with n = 2 appends 34, then 12.
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
};

} // namespace velmo
