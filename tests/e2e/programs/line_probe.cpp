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

#include "door/runtime/serial_port.h"
#include "host/host.h"
#include "host/program_exit.h"
#include "host/real_host.h"

namespace {

void Send(const std::string& text) {
  for (char c : text) door::PortSendChar(static_cast<uint8_t>(c));
  door::PortFlush();
}

void Report(const char* event) {
  std::fprintf(stderr, "%s\n", event);
  std::fflush(stderr);
}

void Serve(host::Host& h, int32_t rate) {
  door::PortOpen(1);
  door::PortSetLine(rate, 8, 0, 1);
  Report("open");
  for (;;) {
    door::PortFlush();
    if (!door::PortCarrier()) {
      Report("carrier lost");
      return;
    }
    if (!door::PortCharWaiting()) {
      h.WaitForInput(60000);
      continue;
    }
    const uint8_t c = door::PortReadChar();
    if (c == 'q') {
      Send("bye\r\n");
      Report("quit");
      return;
    }
    if (c == 'h') {
      door::PortSetDtr(false);
      Report(door::PortCarrier() ? "dtr off, carrier kept" : "dtr off, carrier lost");
      return;
    }
    Send(std::string("<") + static_cast<char>(c) + ">");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::unique_ptr<host::Host> h = host::CreateRealHost(host::RealHostOptions{}, &error);
  if (!h) {
    std::fprintf(stderr, "line_probe: %s\n", error.c_str());
    return 2;
  }
  host::SetActiveHost(h.get());
  int code = 0;
  try {
    Serve(*h, argc > 1 ? std::atoi(argv[1]) : 38400);
  } catch (const host::ProgramExit& exit) {
    code = exit.code;
    Report("ended");
  }
  Send("end\r\n");
  door::PortClose();
  host::ShutdownRealHost(*h);
  host::SetActiveHost(nullptr);
  return code;
}
