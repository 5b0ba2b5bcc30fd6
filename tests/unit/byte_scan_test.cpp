#include "host/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

bool IsControlCandidate(uint8_t c) { return c < 28 || c == 127; }

const uint8_t* FirstCandidate(const uint8_t* from, const uint8_t* end) {
  while (from < end && !IsControlCandidate(*from)) ++from;
  return from;
}

// Every text of up to 40 bytes with a candidate (each kind, or none) at each
// place, looked at from every place with and without the bytes before it:
// the wide looks, the one that ends with the text included, find the same
// byte as one at a time.
TEST(ByteScan, ControlCandidatesFoundAsOneByteAtATime) {
  const int kinds[] = {-1, 0, 7, 10, 13, 14, 26, 27, 28, 126, 127, 128, 0xB0, 0xFF};
  for (size_t length = 0; length <= 40; ++length) {
    for (const int kind : kinds) {
      for (size_t place = 0; place < (kind < 0 ? 1 : length); ++place) {
        std::vector<uint8_t> text(length);
        for (size_t i = 0; i < length; ++i) text[i] = static_cast<uint8_t>(i % 2 ? 0xDB : 'a' + i % 26);
        if (kind >= 0) text[place] = static_cast<uint8_t>(kind);
        const uint8_t* const begin = text.data();
        const uint8_t* const end = begin + length;
        for (size_t from = 0; from <= length; ++from) {
          const uint8_t* const expected = FirstCandidate(begin + from, end);
          ASSERT_EQ(host::FindControlCandidate(begin + from, end), expected)
              << "length " << length << ", byte " << kind << " at " << place << ", from " << from;
          ASSERT_EQ(host::FindControlCandidate(begin, begin + from, end), expected)
              << "length " << length << ", byte " << kind << " at " << place << ", from " << from;
        }
      }
    }
  }
}

}  // namespace
