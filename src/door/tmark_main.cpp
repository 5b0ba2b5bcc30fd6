// TMARK: the validation door. The runtime starts the call, the door's own
// program runs it, and every end passes once through the exit handler.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "door/runtime/door_start.h"
#include "door/runtime/local_notice.h"
#include "door/validation/door_program.h"
#include "door/validation/validation_context.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "host/real_host.h"

namespace {

// Anything but an ordinary end is a run-time error: one line for the sysop.
int RunTimeError(door::DoorContext& door, const std::string& what) {
  door.host.Screen().Write("\r\n");
  door::LocalNotice(door, "\xFE Run-time error: " + what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::unique_ptr<host::Host> realHost = host::CreateRealHost({}, &error);
  if (!realHost) {
    std::fprintf(stderr, "tmark: %s\n", error.c_str());
    return 1;
  }

  door::ValidationContext door(*realHost);
  const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  int code = 0;
  try {
    door::DoorStart(door, parameters);
    door::DoorMain(door);
  } catch (const host::ProgramExit& end) {
    host::ShowExitNotice(*realHost, end);
    code = end.code;
  } catch (const std::exception& e) {
    code = RunTimeError(door, e.what());
  } catch (...) {
    code = RunTimeError(door, "unknown exception");
  }

  // The exit handler writes to the caller and closes the port; a failure in
  // it must not skip restoring the terminal.
  try {
    door::DoorExitHandler(door);
  } catch (const host::ProgramExit& end) {
    if (code == 0) code = end.code;
  } catch (...) {
    if (code == 0) code = 1;
  }

  host::ShutdownRealHost(*realHost);
  return code;
}
