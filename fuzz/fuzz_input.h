// The fuzz input split into a few choices taken from its front and the bytes that remain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo::fuzz {

struct FuzzInput {
    const uint8_t* data;
    size_t size;

    // A number in low .. high from the next byte (low when the input is used up).
    int pick(int low, int high) {
        if (size == 0) return low;
        const int range = high - low + 1;
        const int v = low + *data % range;
        ++data;
        --size;
        return v;
    }
    // A 16-bit number from the next two bytes, scaled into low .. high.
    int pickWide(int low, int high) {
        const int v = pick(0, 255) << 8 | pick(0, 255);
        return low + static_cast<int>(static_cast<long>(v) * (high - low + 1) / 65536);
    }
    std::string_view rest() const { return {reinterpret_cast<const char*>(data), size}; }
};

} // namespace velmo::fuzz
