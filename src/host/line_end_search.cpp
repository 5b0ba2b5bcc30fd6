#include "host/line_end_search.h"

#include <cstddef>
#include <cstring>

namespace host {

const uint8_t* FindCrOrLf(const uint8_t* from, const uint8_t* end) {
  constexpr uint8_t kCr = 13, kLf = 10;
  // memchr for each of the two, a window at a time, so that a text without
  // one of them (lines ended by CR alone, a file without line ends) is not
  // searched to its end for every line.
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
}

}  // namespace host
