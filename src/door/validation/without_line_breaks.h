#pragma once
// Text from elsewhere made safe for a line of a file the door writes.

#include <string>
#include <string_view>

namespace door {

// The text without CR, LF and character 26, so that text from elsewhere
// (the caller's name, the configured level) can never break a line of a
// file the door writes or end it early.
std::string WithoutLineBreaks(std::string_view text);

}  // namespace door
