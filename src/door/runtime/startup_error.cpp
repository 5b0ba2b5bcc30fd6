#include "door/runtime/door_start.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

void StartupError(const std::string& textAfter254) {
  host::Host& h = host::ActiveHost();
  std::string line(1, '\xFE');
  line += textAfter254;
  host::TextScreen& screen = h.Screen();
  screen.Write("\a\a");
  screen.Write(line);
  screen.Write("\r\n");
  h.ConsoleNotice(line);
  host::EndProgram(0);
}

}  // namespace door
