#include "door/runtime/door_start.h"
#include "host/host.h"
#include "host/program_exit.h"

namespace door {

void LocalNotice(const std::string& line) {
  host::Host& h = host::ActiveHost();
  h.Screen().Write(line);
  h.Screen().Write("\r\n");
  h.ConsoleNotice(line);
}

void StartupError(const std::string& textAfter254) {
  host::ActiveHost().Screen().Write("\a\a");
  LocalNotice("\xFE" + textAfter254);
  host::EndProgram(0);
}

}  // namespace door
