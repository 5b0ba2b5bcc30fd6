#pragma once
// The form in which "PHONE.DAT" holds a caller's number. A record holds 12
// characters; BBSes hand over longer ones (Maximus lets a caller type 14,
// "(416) 555-0199"). Cut to 12 such a number would never equal its own
// record again and would equal every other number that starts alike, so a
// longer number is held in a 12-character form of its own instead.

#include <string>
#include <string_view>

namespace shared {

// The record text for `number`. Both programs look numbers up and store them
// in this form only.
//   - Up to 12 characters: the number exactly (the usual "555-123-4567").
//   - Longer, with 1 to 12 digits: its digits ("4165550199"), so the same
//     number typed with other punctuation is the same number.
//   - Otherwise (more than 12 digits, or none): "#" and 11 characters
//     made from its digits (with none, from its text), the same for the
//     same digits and, for different ones, different but by a chance of
//     one in 2^55.
std::string PhoneRecordForm(std::string_view number);

}  // namespace shared
