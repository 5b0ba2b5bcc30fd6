#pragma once
// The search for the end of a text line: the first CR or LF in a run of
// bytes, sixteen bytes at a time where the processor has SSE2.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

// The first CR (13) or LF (10) in [from, end), or end.
inline const uint8_t* FindCrOrLf(const uint8_t* from, const uint8_t* end) {
  constexpr uint8_t kCr = 13, kLf = 10;
#if defined(__SSE2__)
  // Both characters looked for at once.
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr)), lf = _mm_set1_epi8(static_cast<char>(kLf));
  for (; end - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    if (found != 0) return from + __builtin_ctz(found);
  }
  while (from < end && *from != kCr && *from != kLf) ++from;
  return from;
#else
  // memchr for each of the two, a window at a time, so that a text without
  // one of them is not searched to its end for every line.
  constexpr std::ptrdiff_t kWindow = 512;
  while (from < end) {
    const uint8_t* const window = end - from > kWindow ? from + kWindow : end;
    const void* const lf = std::memchr(from, kLf, static_cast<size_t>(window - from));
    const uint8_t* const limit = lf ? static_cast<const uint8_t*>(lf) : window;
    if (const void* cr = std::memchr(from, kCr, static_cast<size_t>(limit - from)))
      return static_cast<const uint8_t*>(cr);
    if (lf) return limit;
    from = window;
  }
  return end;
#endif
}

}  // namespace host
