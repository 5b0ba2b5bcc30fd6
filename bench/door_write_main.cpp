// The caller-output measurement: `bench_door_write FILE` with TMARK_COM1
// naming the line (fd:1 in run.sh: its standard output). Opens COM1 as the door does at start-up,
// makes rows 1-23 the door window, sends the whole file through DoorWrite
// (local interpreter, screen, line) and closes the port.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "door/runtime/door_output.h"
#include "door/runtime/door_session.h"
#include "door/runtime/serial_port.h"
#include "host/program_exit.h"
#include "host/real_host.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text(std::filesystem::file_size(argv[1]), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));

  std::string error;
  std::unique_ptr<host::Host> realHost = host::CreateRealHost({}, &error);
  host::SetActiveHost(realHost.get());
  int code = 0;
  try {
    door::Session().BaudRate = 38400;
    door::Session().ComPort = 1;
    door::PortOpen(1);
    door::PortSetLine(38400, 8, 0, 1);
    realHost->Screen().SetWindow(1, 1, 80, 23);
    door::DoorWrite(text);
    door::PortClose();
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
  }
  host::ShutdownRealHost(*realHost);
  host::SetActiveHost(nullptr);
  return code;
}
