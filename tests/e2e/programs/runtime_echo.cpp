// Runs the door runtime on the real host and echoes every key's code as a
// line, until 'q'. The end-to-end tests drive it in a terminal.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/door_start.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "host/real_host.h"

int main(int argc, char** argv) {
  host::Result<std::unique_ptr<host::Host>, std::string> created =
      host::CreateRealHost(host::RealHostOptions{});
  if (!created) {
    std::fprintf(stderr, "runtime_echo: %s\n", created.error().c_str());
    return 1;
  }
  std::unique_ptr<host::Host> realHost = std::move(*created);

  door::DoorContext door(*realHost);
  int code = 0;
  try {
    door::DoorStart(door, std::vector<std::string>(argv + 1, argv + argc));
    door.session.ProgramName = "Runtime Echo";
    for (;;) {
      const uint8_t key = door::DoorReadKey(door);
      door::DoorWriteLn(door, "key " + std::to_string(key));
      if (key == 'q') break;
    }
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
  }
  door::DoorExitHandler(door);
  host::ShutdownRealHost(*realHost);
  return code;
}
