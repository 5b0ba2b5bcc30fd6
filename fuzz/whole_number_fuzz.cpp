// ParseWholeNumber over arbitrary text, against the syntax written out on
// its own: an optional sign and decimal digits, or "$" and hexadecimal
// digits, within the 32-bit signed range; nothing else.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_support.h"
#include "shared/dos_text.h"

namespace {

bool AllOf(std::string_view text, bool (*accept)(char)) {
  for (char c : text)
    if (!accept(c)) return false;
  return !text.empty();
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value the syntax gives, from the standard library's conversion.
std::optional<int32_t> Expected(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
    if (!AllOf(text, IsHex)) return std::nullopt;
  } else {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      negative = text.front() == '-';
      text.remove_prefix(1);
    }
    if (!AllOf(text, IsDecimal)) return std::nullopt;
  }
  // Leading zeros never count against the range.
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                       : static_cast<int64_t>(magnitude));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz_support::AsText(data, size);
  FUZZ_CHECK(shared::ParseWholeNumber(text) == Expected(text));

  const std::string trimmed = shared::TrimBlanks(text);
  FUZZ_CHECK(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
  FUZZ_CHECK(text.find(trimmed) != std::string_view::npos);
  return 0;
}
