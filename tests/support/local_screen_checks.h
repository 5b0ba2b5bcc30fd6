#pragma once
// Checks of the local interpreter shared by the screen tests.

#include <string_view>

#include "host/text_screen.h"

namespace testing_support {

// The text handed to LocalPutText whole and to LocalPutChar one character
// at a time, each on a copy of `start`, must leave the same cells, cursor,
// attribute and sequence state, and every cell it changed marked for the
// console.
void ExpectWholeTextAsEachCharacter(const host::TextScreen& start, std::string_view text);

}  // namespace testing_support
