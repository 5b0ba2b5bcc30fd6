#pragma once
// A run of glyphs in one attribute stored as cells, in a few wide stores:
// runs between colour codes are short, and a cell at a time costs more than
// the run's bookkeeping.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/screen_cell.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

// Cells of `count` characters in one attribute, none written outside the
// run: the last store of a run that is not a whole number of them starts
// before the previous one ends and draws some cells again with the same
// values.
[[gnu::always_inline]] inline void DrawCellRun(Cell* cells, const uint8_t* characters, std::ptrdiff_t count, uint8_t attribute) {
  std::ptrdiff_t i = 0;
  static_assert(std::is_trivially_copyable_v<Cell>);
#if defined(__SSE2__)
  // Two, four, eight or sixteen at a time: the characters interleaved with
  // the attribute.
  if constexpr (sizeof(Cell) == 2) {
    const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
    const auto sixteenAt = [&](std::ptrdiff_t at) {
      const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(sixteen, attributes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at + 8), _mm_unpackhi_epi8(sixteen, attributes));
    };
    const auto eightAt = [&](std::ptrdiff_t at) {
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(characters + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(eight, attributes));
    };
    if (count >= 16) {
      for (; i + 16 <= count; i += 16) sixteenAt(i);
      if (i < count) sixteenAt(count - 16);
      return;
    }
    if (count >= 8) {
      eightAt(0);
      eightAt(count - 8);
      return;
    }
    const auto fourAt = [&](std::ptrdiff_t at) {
      int32_t four;
      std::memcpy(&four, characters + at, sizeof four);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cells + at), _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), attributes));
    };
    if (count >= 4) {
      fourAt(0);
      fourAt(count - 4);
      return;
    }
    const auto twoAt = [&](std::ptrdiff_t at) {
      uint16_t two;
      std::memcpy(&two, characters + at, sizeof two);
      const int32_t twoCells = _mm_cvtsi128_si32(_mm_unpacklo_epi8(_mm_cvtsi32_si128(two), attributes));
      std::memcpy(static_cast<void*>(cells + at), &twoCells, sizeof twoCells);
    };
    if (count >= 2) {
      twoAt(0);
      twoAt(count - 2);
      return;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little && sizeof(Cell) == 2) {
    // Four at a time where a cell is the character's byte and then the
    // attribute's: the four characters spread to every other byte of a
    // word, the attribute in the bytes between.
    const uint64_t attributes = 0x0100010001000100u * attribute;
    const auto fourAt = [&](std::ptrdiff_t at) {
      uint32_t four;
      std::memcpy(&four, characters + at, sizeof four);
      uint64_t spread = four;
      spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFu;
      spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFu;
      spread |= attributes;
      // Cell is trivially copyable; only its default values make it look
      // otherwise to the compiler's warning.
      std::memcpy(static_cast<void*>(cells + at), &spread, sizeof spread);
    };
    if (count >= 4) {
      for (; i + 4 <= count; i += 4) fourAt(i);
      if (i < count) fourAt(count - 4);
      return;
    }
  }
  for (; i < count; ++i) cells[i] = Cell{characters[i], attribute};
}

// `count` cells (at least eight) of one value, in eight-cell stores.
inline void FillCells(Cell* cells, std::ptrdiff_t count, Cell cell) {
#if defined(__SSE2__)
  if constexpr (sizeof(Cell) == 2) {
    const __m128i eight = _mm_set1_epi16(static_cast<short>(cell.character | (cell.attribute << 8)));
    std::ptrdiff_t i = 0;
#pragma GCC unroll 10
    for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), eight);
    if (i < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + count - 8), eight);
    return;
  }
#endif
  for (std::ptrdiff_t i = 0; i < count; ++i) cells[i] = cell;
}

}  // namespace host
