#pragma once
// The search for the end of a text line: the first CR or LF in a run of
// bytes, many bytes at a time (32 with AVX2 where the processor has it, else
// 16 with SSE2).

#include <cstdint>

namespace host {

// The first CR (13) or LF (10) in [from, end), or end.
const uint8_t* FindCrOrLf(const uint8_t* from, const uint8_t* end);
// The same without AVX2, whatever the processor has: the way taken where it
// has none, for the tests of both ways.
const uint8_t* FindCrOrLfWithoutAvx2(const uint8_t* from, const uint8_t* end);

}  // namespace host
