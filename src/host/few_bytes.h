#pragma once
// Moves and fills of a few bytes (at most 32), such as the screen's row
// order and its marks of changed rows: a few wide loads and stores where
// there are sixteen or more, rather than a call.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

// A move of `count` bytes (at most 32) that may overlap, for the few bytes
// of the row order: two loads and two stores rather than a call.
inline void MoveFewBytes(void* to, const void* from, int count) {
#if defined(__SSE2__)
  if (count >= 16) {
    const auto* source = static_cast<const uint8_t*>(from);
    auto* target = static_cast<uint8_t*>(to);
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + count - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + count - 16), tail);
    return;
  }
#endif
  std::memmove(to, from, static_cast<size_t>(count));
}

inline void SetFewBytes(void* to, uint8_t value, int count) {
#if defined(__SSE2__)
  if (count >= 16) {
    auto* target = static_cast<uint8_t*>(to);
    const __m128i bytes = _mm_set1_epi8(static_cast<char>(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + count - 16), bytes);
    return;
  }
#endif
  std::memset(to, value, static_cast<size_t>(count));
}

}  // namespace host
