#pragma once
// The search for the end of a text line: the first CR or LF in a run of
// bytes.

#include <cstdint>

namespace host {

// The first CR (13) or LF (10) in [from, end), or end.
const uint8_t* FindCrOrLf(const uint8_t* from, const uint8_t* end);

}  // namespace host
