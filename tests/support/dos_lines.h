#pragma once
// Text files as the programs write them.

#include <string>
#include <vector>

namespace testing_support {

// The lines, each ended with CR LF.
std::string DosLines(const std::vector<std::string>& lines);

}  // namespace testing_support
