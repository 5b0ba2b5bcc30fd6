#pragma once
// Small helpers for the door's own files in the current directory.

#include <string>
#include <string_view>
#include <vector>

namespace door {

struct DoorContext;

// The text without CR, LF and character 26, so that text from elsewhere
// (the caller's name, the configured level) can never break a line of a
// file the door writes or end it early.
std::string WithoutLineBreaks(std::string_view text);

// The door's own fatal end: the lines on the local screen only, in its
// current colour, and as console notices for a sysop without a screen;
// `bellAfterLast` sounds character 7 after the last line's text. Exit 255.
[[noreturn]] void HaltWithLocalLines(DoorContext& door, const std::vector<std::string>& lines,
                                     bool bellAfterLast);

}  // namespace door
