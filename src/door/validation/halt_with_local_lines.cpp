/*
 * Shows a fatal message on the local screen, repeats it as console notices and ends the program.
 */
#include "door/validation/halt_with_local_lines.h"

#include "door/runtime/door_context.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

void HaltWithLocalLines(DoorContext& door, const std::vector<std::string>& lines,
                        bool bellAfterLast) {
  host::Host& h = door.host;
  host::TextScreen& screen = h.Screen();
  for (size_t i = 0; i < lines.size(); ++i) {
    screen.Write(lines[i]);
    // The bell comes before the line break; an empty list writes nothing and sounds none.
    if (bellAfterLast && i + 1 == lines.size()) screen.Write('\a');
    screen.Write("\r\n");
  }
  for (const std::string& line : lines) h.ConsoleNotice(line);
  host::EndProgram(255);
}

}  // namespace door
