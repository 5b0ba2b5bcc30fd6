#pragma once
// The validation door's own fatal end.

#include <string>
#include <vector>

namespace door {

struct DoorContext;

// The lines on the local screen only, in its current colour, and as console
// notices for a sysop without a screen; `bellAfterLast` sounds character 7
// after the last line's text. Exit code 255.
[[noreturn]] void HaltWithLocalLines(DoorContext& door, const std::vector<std::string>& lines,
                                     bool bellAfterLast);

}  // namespace door
