#pragma once
// Looking through text many bytes at a time for the few bytes that need
// more than being copied: a block whose bytes are all ordinary is passed
// over whole, and only a block that may hold one is looked at byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

inline constexpr uint64_t kEveryByte = 0x0101010101010101u;

// True when one of the eight bytes of `word` is below `limit` (at most
// 128): the subtraction borrows through such a byte into its high bit.
constexpr bool AnyByteBelow(uint64_t word, uint8_t limit) {
  return ((word - kEveryByte * limit) & ~word & (kEveryByte * 0x80)) != 0;
}

constexpr bool AnyByteEqual(uint64_t word, uint8_t value) {
  return AnyByteBelow(word ^ (kEveryByte * value), 1);
}

inline uint64_t LoadWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first byte of [from, end) for which isSpecial holds, or end.
// mayHoldSpecial(word) must hold for every word that holds such a byte; it
// may also hold for others. With `lookFirst`, that many bytes are looked at
// one by one before the first word: quicker where runs are short.
template <typename MayHold, typename IsSpecial>
const uint8_t* FindSpecialByte(const uint8_t* from, const uint8_t* end, MayHold mayHoldSpecial,
                               IsSpecial isSpecial, std::ptrdiff_t lookFirst = 0) {
  const uint8_t* const first = end - from < lookFirst ? end : from + lookFirst;
  while (from < first && !isSpecial(*from)) ++from;
  if (from < first || from == end) return from;
  for (;;) {
    while (end - from >= 8 && !mayHoldSpecial(LoadWord(from))) from += 8;
    const uint8_t* const stop = end - from < 8 ? end : from + 8;
    while (from < stop && !isSpecial(*from)) ++from;
    if (from < stop || from == end) return from;
  }
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes from `at` that may be a control to
// the local screen: ESC or below, or DEL.
inline unsigned ControlCandidateMask(const uint8_t* at) {
  const __m128i escape = _mm_set1_epi8(27), del = _mm_set1_epi8(127);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // min(byte, 27) == byte: the byte is 27 or below, compared unsigned.
  const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, escape), bytes), _mm_cmpeq_epi8(bytes, del));
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}
#endif

// The first byte of [from, end) that may be a control to the local screen:
// ESC or below, or DEL. The controls are ESC, DEL and some of the bytes
// below 14; the others are glyphs all the same, rare in a display file and
// cheaper to find with the controls than to tell apart here (the caller
// looks at the byte it is given).
inline const uint8_t* FindControlCandidate(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
  while (end - from >= 16) {
    if (const unsigned mask = ControlCandidateMask(from)) return from + __builtin_ctz(mask);
    from += 16;
  }
#endif
  return FindSpecialByte(
      from, end, [](uint64_t word) { return AnyByteBelow(word, 28) || AnyByteEqual(word, 127); },
      [](uint8_t c) { return c < 28 || c == 127; });
}

// The same where the text from `begin` (at most `from`) on may be read too:
// a last piece shorter than sixteen bytes is looked at in the sixteen bytes
// that end with the text, those before `from` left out.
inline const uint8_t* FindControlCandidate(const uint8_t* begin, const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
  while (end - from >= 16) {
    if (const unsigned mask = ControlCandidateMask(from)) return from + __builtin_ctz(mask);
    from += 16;
  }
  if (from < end && end - begin >= 16) {
    const unsigned mask = ControlCandidateMask(end - 16) >> (16 - (end - from));
    return mask ? from + __builtin_ctz(mask) : end;
  }
#else
  (void)begin;
#endif
  return FindControlCandidate(from, end);
}

}  // namespace host
