/*
 * Decides whether a phone number line holds any printable character, and ends the door with a
 * local message when the phone database will not open.
 */
#include "door/validation/door_phone_database.h"

#include <cstdint>

#include "door/runtime/door_output.h"
#include "door/validation/halt_with_local_lines.h"
#include "shared/phone_database.h"

namespace door {

bool NumberSaysNothing(std::string_view number) {
  for (const char c : number) {
    // Where char is signed, bytes from 128 up would be negative and pass for blanks without this
    // cast.
    const uint8_t byte = static_cast<uint8_t>(c);
    // Control characters, the blank, DEL and the PC's blank at 255.
    if (byte > ' ' && byte != 127 && byte != 255) return false;
  }
  return true;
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
