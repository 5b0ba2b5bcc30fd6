#pragma once
// What the door's two uses of "PHONE.DAT" share (the eligibility check and
// the registration of a validated caller's number).

#include <string>

namespace door {

struct DoorContext;

// The number as the phone database stores it: its first 12 characters.
std::string StoredPhoneNumber(const std::string& number);

// "PHONE.DAT" cannot be opened: a local message, exit code 255.
[[noreturn]] void PhoneDatabaseMissing(DoorContext& door);

}  // namespace door
