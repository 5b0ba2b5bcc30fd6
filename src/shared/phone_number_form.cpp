#include "shared/phone_number_form.h"

#include <cstdint>

#include "shared/phone_database.h"

namespace shared {

namespace {

// FNV-1a, 64 bits: the same value on every machine and in every build, so
// a record written by one node is found by the next.
uint64_t Fingerprint(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// "#" and 55 bits of the fingerprint in 11 characters of 0-9 and capitals
// (no I, L, O or U, which read like digits or words).
std::string FingerprintForm(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  uint64_t value = Fingerprint(text);
  std::string form(static_cast<size_t>(kPhoneTextSize), '#');
  for (size_t at = form.size() - 1; at >= 1; --at) {
    form[at] = kDigits[value % 32];
    value /= 32;
  }
  return form;
}

}  // namespace

std::string PhoneRecordForm(std::string_view number) {
  const size_t fits = static_cast<size_t>(kPhoneTextSize);
  if (number.size() <= fits) return std::string(number);
  std::string digits;
  for (const char c : number)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (!digits.empty() && digits.size() <= fits) return digits;
  return FingerprintForm(digits.empty() ? number : std::string_view(digits));
}

}  // namespace shared
