// Lines are filled and copied a few dozen bytes at a time, many times a run: 16-byte stores, the last one
// overlapping, instead of calls to memset and memcpy. For n of 16 or more.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {

inline void fillBlocks(uint8_t* to, uint8_t value, int n) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int i = 0; i < n - 16; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
        __asm__("" : "+r"(to)); // keeps the compiler from making the loop a call to memset again
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), v);
#else
    std::memset(to, value, static_cast<size_t>(n));
#endif
}

inline void copyBlocks(uint8_t* to, const uint8_t* from, int n) {
#if defined(__SSE2__)
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    for (int i = 0; i < n - 16; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), load(from + i));
        __asm__("" : "+r"(to)); // the same for memcpy
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), load(from + n - 16));
#else
    std::memcpy(to, from, static_cast<size_t>(n));
#endif
}

} // namespace velmo
