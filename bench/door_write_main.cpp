// The caller-output measurement: `bench_door_write FILE` with TMARK_COM1
// naming the line (fd:1 in run.sh: its standard output). Opens COM1 as the door does at start-up,
// makes rows 1-23 the door window, sends the whole file through DoorWrite
// (local interpreter, screen, line) and closes the port.

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "host/program_exit.h"
#include "host/real_host.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  // Mapped, not read: the text is there as it is for cat, without copying
  // it into fresh memory first.
  const int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  const size_t size = static_cast<size_t>(info.st_size);
  void* mapped = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
  if (mapped == MAP_FAILED) return 1;
  const std::string_view text(static_cast<const char*>(mapped), size);

  std::unique_ptr<host::Host> realHost = std::move(*host::CreateRealHost({}));
  door::DoorContext door(*realHost);
  int code = 0;
  try {
    door.session.BaudRate = 38400;
    door.session.ComPort = 1;
    door::PortOpen(door, 1);
    door::PortSetLine(door, 38400, 8, 0, 1);
    realHost->Screen().SetWindow(1, 1, 80, 23);
    door::DoorWrite(door, text);
    door::PortClose(door);
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
  }
  host::ShutdownRealHost(*realHost);
  return code;
}
