/*
 * Cuts a phone number to the length the database stores, and ends the program with a local message
 * when that database cannot be opened.
 */
#include "door/validation/door_phone_database.h"

#include "door/runtime/door_output.h"
#include "door/validation/halt_with_local_lines.h"
#include "shared/phone_database.h"

namespace door {

std::string StoredPhoneNumber(const std::string& number) {
  // Starting at 0 never throws, even for an empty number; a shorter one comes back whole.
  return number.substr(0, shared::kPhoneTextSize);
}

void PhoneDatabaseMissing(DoorContext& door) {
  DoorSetColor(door, 15, 0);
  DoorClearScreen(door);
  DoorWriteLn(door, "");
  HaltWithLocalLines(door, {std::string("\xFE ") + shared::kPhoneDatabaseName + " Was Not Found!",
                      "\xFE Halting!!!"},
                     false);
}

}  // namespace door
