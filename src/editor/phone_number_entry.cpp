/*
 * Reads ten digits key by key into a dashed buffer, echoing each one; other keys except Esc are
 * ignored. The caller learns from the outcome whether to use the number, prompt again or leave.
 */
#include "editor/phone_number_entry.h"

#include "editor/editor_console.h"
#include "shared/phone_database.h"

namespace editor {

namespace {

uint8_t ReadDigitOrEsc(host::Host& host) {
  for (;;) {
    const uint8_t key = ReadPlainKey(host);
    if ((key >= '0' && key <= '9') || key == kEscKey) return key;
  }
}

}  // namespace

PhoneNumberEntry ReadPhoneNumber(host::Host& host) {
  std::string number = shared::kFreeSlot;
  size_t position = 0;
  for (int digit = 0; digit < 10; ++digit) {
    const uint8_t key = ReadDigitOrEsc(host);
    if (digit == 0) SetColors(host, 15, 0);
    if (key == kEscKey) {
      return {
          digit == 0 ? PhoneNumberEntry::Outcome::kLeave : PhoneNumberEntry::Outcome::kStartAgain,
          {}};
    }
    host.Screen().Write(key);
    // Digits 0 to 2 go to places 0 to 2, 3 to 5 to places 4 to 6, and 6 to 9 to places 8 to 11.
    // Places 3 and 7 keep the dashes that came with kFreeSlot.
    number[position++] = static_cast<char>(key);
    if (digit == 2 || digit == 5) {
      Write(host, "-");
      ++position;  // the dash is already in place in the buffer
    }
  }
  return {PhoneNumberEntry::Outcome::kNumber, number};
}

}  // namespace editor
