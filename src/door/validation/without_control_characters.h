#pragma once
// Text from elsewhere made safe for a line of a file the door writes.

#include <string>
#include <string_view>

namespace door {

// The text without its control characters (below 32, and 127), so that
// text from elsewhere (the caller's name, the configured level) can never
// break a line of a file the door writes or end it early (CR, LF,
// character 26), nor reach the sysop's terminal as a control sequence when
// the file is shown there (ESC and the rest).
std::string WithoutControlCharacters(std::string_view text);

}  // namespace door
