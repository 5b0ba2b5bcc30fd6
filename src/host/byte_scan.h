#pragma once
// Looking through text eight bytes at a time for the few bytes that need
// more than being copied: a word whose bytes are all ordinary is passed over
// whole, and only a word that may hold one is looked at byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace host
