#pragma once
// Typing a phone number: ten digits, the dashes written by themselves, in
// the form "000-000-0000". Esc is the only correction.

#include <string>

#include "host/host.h"

namespace editor {

struct PhoneNumberEntry {
  enum class Outcome {
    kNumber,      // `number` holds the twelve characters
    kLeave,       // Esc before the first digit
    kStartAgain,  // Esc after a digit: the digits so far are dropped
  };
  Outcome outcome = Outcome::kLeave;
  std::string number;
};

// The prompt has been written; the digits are echoed after it.
PhoneNumberEntry ReadPhoneNumber(host::Host& host);

}  // namespace editor
