/*
 * Strips line-breaking characters from text and ends the door with a message on the local screen
 * and as notices.
 */
#include "door/validation/door_files.h"

#include "door/runtime/door_context.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

std::string WithoutLineBreaks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\x1A') continue;
    kept.push_back(c);
  }
  return kept;
}

void HaltWithLocalLines(DoorContext& door, const std::vector<std::string>& lines,
                        bool bellAfterLast) {
  host::Host& h = door.host;
  host::TextScreen& screen = h.Screen();
  for (size_t i = 0; i < lines.size(); ++i) {
    screen.Write(lines[i]);
    // The bell comes after the last text but before its line break.
    if (bellAfterLast && i + 1 == lines.size()) screen.Write('\a');
    screen.Write("\r\n");
  }
  // Must precede EndProgram, which does not return.
  for (const std::string& line : lines) h.ConsoleNotice(line);
  host::EndProgram(255);
}

}  // namespace door
