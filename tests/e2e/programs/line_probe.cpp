// Drives the serial port driver over a real line backend on the real host,
// for the line end-to-end tests. COM1's line comes from TMARK_COM1.
//
// After "open" on standard error it echoes each received character c as
// "<c>", until the caller sends q (answered with "bye" and a normal close),
// h (DTR dropped: the line is hung up), or the carrier goes. Each wait is
// one long blocking wait that only the receiver's wake ends early. On its
// way out, as the door's exit handler does, it sends once more ("end").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/serial_port.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "host/real_host.h"

namespace {

void Send(door::DoorContext& door, const std::string& text) {
  for (char c : text) door::PortSendChar(door, static_cast<uint8_t>(c));
  door::PortFlush(door);
}

void Report(const char* event) {
  std::fprintf(stderr, "%s\n", event);
  std::fflush(stderr);
}

void Serve(door::DoorContext& door, int32_t rate) {
  host::Host& h = door.host;
  door::PortOpen(door, 1);
  door::PortSetLine(door, rate, 8, 0, 1);
  Report("open");
  for (;;) {
    door::PortFlush(door);
    if (!door::PortCarrier(door)) {
      Report("carrier lost");
      return;
    }
    if (!door::PortCharWaiting(door)) {
      h.WaitForInput(60000);
      continue;
    }
    const uint8_t c = door::PortReadChar(door);
    if (c == 'q') {
      Send(door, "bye\r\n");
      Report("quit");
      return;
    }
    if (c == 'h') {
      door::PortSetDtr(door, false);
      Report(door::PortCarrier(door) ? "dtr off, carrier kept" : "dtr off, carrier lost");
      return;
    }
    Send(door, std::string("<") + static_cast<char>(c) + ">");
  }
}

}  // namespace

int main(int argc, char** argv) {
  host::Result<std::unique_ptr<host::Host>, std::string> created =
      host::CreateRealHost(host::RealHostOptions{});
  if (!created) {
    std::fprintf(stderr, "line_probe: %s\n", created.error().c_str());
    return 2;
  }
  std::unique_ptr<host::Host> h = std::move(*created);
  door::DoorContext door(*h);
  int code = 0;
  try {
    Serve(door, argc > 1 ? std::atoi(argv[1]) : 38400);
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
    Report("ended");
  }
  Send(door, "end\r\n");
  door::PortClose(door);
  host::ShutdownRealHost(*h);
  return code;
}
