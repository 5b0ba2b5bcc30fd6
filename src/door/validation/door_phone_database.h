#pragma once
// What the door's two uses of "PHONE.DAT" share (the eligibility check and
// the registration of a validated caller's number).

#include <string_view>

namespace door {

struct DoorContext;

// The number has nothing printable in it (empty, blanks, NULs, a TAB):
// it says nothing about the caller, who cannot be told apart from every
// other caller without one.
bool NumberSaysNothing(std::string_view number);

// "PHONE.DAT" cannot be opened: a local message, exit code 255.
[[noreturn]] void PhoneDatabaseMissing(DoorContext& door);

}  // namespace door
