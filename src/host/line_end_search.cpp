#include "host/line_end_search.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLLMARK_AVX2_SEARCH 1
#endif

namespace host {

namespace {

constexpr uint8_t kCr = 13, kLf = 10;

const uint8_t* FindOneByOne(const uint8_t* from, const uint8_t* end) {
  while (from < end && *from != kCr && *from != kLf) ++from;
  return from;
}

#if defined(__SSE2__)
// Both characters looked for at once, 32 bytes a step while there are as
// many (a display line is often longer than 100), then 16.
const uint8_t* FindSse2(const uint8_t* from, const uint8_t* end) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr)), lf = _mm_set1_epi8(static_cast<char>(kLf));
  auto lineEnds = [&](const uint8_t* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
  };
  const uint8_t* const lastStep = from + ((end - from) & ~std::ptrdiff_t{31});
  for (; from != lastStep; from += 32) {
    const __m128i low = lineEnds(from), high = lineEnds(from + 16);
    if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
      const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                             static_cast<unsigned>(_mm_movemask_epi8(high)) << 16;
      return from + __builtin_ctz(found);
    }
  }
  if (end - from >= 16) {
    if (const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(lineEnds(from))))
      return from + __builtin_ctz(found);
    from += 16;
  }
  return FindOneByOne(from, end);
}
#endif

#if defined(TOLLMARK_AVX2_SEARCH)
// The same with 32-byte registers; what is left under 32 bytes (at the end
// of a piece of a file) goes the SSE2 way.
__attribute__((target("avx2"))) const uint8_t* FindAvx2(const uint8_t* from, const uint8_t* end) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr)), lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const uint8_t* const lastStep = from + ((end - from) & ~std::ptrdiff_t{31});
  for (; from != lastStep; from += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const unsigned found = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, lf))));
    if (found != 0) return from + __builtin_ctz(found);
  }
  return FindSse2(from, end);
}

// Asked once, before main.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

const uint8_t* FindCrOrLf(const uint8_t* from, const uint8_t* end) {
#if defined(TOLLMARK_AVX2_SEARCH)
  if (kHasAvx2) return FindAvx2(from, end);
#endif
  return FindCrOrLfWithoutAvx2(from, end);
}

const uint8_t* FindCrOrLfWithoutAvx2(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
  return FindSse2(from, end);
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
