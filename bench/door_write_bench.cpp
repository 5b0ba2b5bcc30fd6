// DoorWrite of 1 MB of text to a TCP socket line, in-process and warm: the
// steady cost of the whole path (local interpreter, screen, line) without
// the process start that run.sh's figure includes. A thread drains the
// connection as a caller's terminal would.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "door/runtime/door_context.h"
#include "door/runtime/door_output.h"
#include "door/runtime/serial_port.h"
#include "door_stream.h"
#include "host/real_host.h"

namespace {

// A connected pair over the loopback: [0] the door's end, [1] the caller's.
bool ConnectedPair(int ends[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  ends[1] = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(ends[1], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  ends[0] = accept(listener, nullptr, nullptr);
  close(listener);
  return ends[0] >= 0;
}

void BM_DoorWriteOneCallWarm(benchmark::State& state) {
  const std::string text = bench::MakeDoorText(1 << 20);
  int ends[2];
  if (!ConnectedPair(ends)) {
    state.SkipWithError("no loopback connection");
    return;
  }
  std::thread caller([fd = ends[1]] {
    static char buffer[1 << 16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
  });
  setenv("TMARK_COM1", ("fd:" + std::to_string(ends[0])).c_str(), 1);
  std::unique_ptr<host::Host> realHost = std::move(*host::CreateRealHost({}));
  door::DoorContext door(*realHost);
  door.session.BaudRate = 38400;
  door::PortOpen(door, 1);
  realHost->Screen().SetWindow(1, 1, 80, 23);
  for (auto _ : state) {
    door::DoorWrite(door, text);
    door::PortFlush(door);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  door::PortClose(door);  // the line owns the door's end and closes it
  caller.join();
  host::ShutdownRealHost(*realHost);
}
BENCHMARK(BM_DoorWriteOneCallWarm)->Unit(benchmark::kMillisecond);

}  // namespace
