// The caller's line on real descriptors: every way the far end can go wakes
// the door's wait and ends the carrier; output the caller does not take
// never holds up the door; TCP sockets send each write at once.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/line_backends.h"
#include "host/line_device.h"
#include "host/line_stream.h"
#include "unit/line_test_support.h"

namespace {

using namespace line_test;

// The far end of a line under test: the descriptors it needs, closed at the
// end, and the modem status of a device that has modem lines.
struct FarEnd {
  ~FarEnd() {
    for (int fd : fds) close(fd);
  }
  int Keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
  void Close(int fd) {
    fds.erase(std::find(fds.begin(), fds.end(), fd));
    close(fd);
  }
  // socket(), socketpair(): [0] the door's end, [1] the caller's.
  std::pair<int, int> Sockets() {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    return {Keep(pair[0]), Keep(pair[1])};
  }
  // pipe(): {read end, write end}.
  std::pair<int, int> Pipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    return {Keep(ends[0]), Keep(ends[1])};
  }
  // A pseudo-terminal: {master, the slave's path}.
  std::pair<int, std::string> Terminal() {
    const int master = Keep(posix_openpt(O_RDWR | O_NOCTTY));
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    return {master, ptsname(master)};
  }
  int OpenSlave(const std::string& path) { return Keep(open(path.c_str(), O_RDWR | O_NOCTTY)); }

  std::vector<int> fds;
  std::atomic<int> modemStatus{TIOCM_CAR | TIOCM_CTS};
};

std::unique_ptr<host::SerialLine> Stream(int readFd, int writeFd, std::function<void()> wake,
                                         bool telnet = false, bool terminals = false) {
  host::StreamLine::Options options;
  options.readFd = readFd;
  options.writeFd = writeFd;
  options.telnet = telnet;
  options.rawTerminals = terminals;
  return std::make_unique<host::StreamLine>(options, std::move(wake));
}

std::unique_ptr<host::SerialLine> Device(const std::string& path, std::function<void()> wake,
                                         host::DeviceLine::ModemStatusReader reader = {}) {
  auto line = host::DeviceLine::Open(path, std::move(wake), std::move(reader));
  EXPECT_TRUE(line.ok()) << line.error();
  return line ? std::move(*line) : nullptr;
}

// A line of one kind with its far end, and what the far end does to go.
struct LineAtHand {
  std::unique_ptr<host::SerialLine> line;
  std::function<void(host::SerialLine&)> farEndGoes;
};

struct HangupCase {
  const char* name;
  std::function<LineAtHand(FarEnd&, std::function<void()> wake)> make;
};

const HangupCase kHangups[] = {
    {"SocketClosedByTheCaller",
     [](FarEnd& far, std::function<void()> wake) {
       auto [door, caller] = far.Sockets();
       return LineAtHand{Stream(door, door, wake),
                         [&far, caller = caller](host::SerialLine&) { far.Close(caller); }};
     }},
    {"SocketWhoseCallerStopsSending",
     [](FarEnd& far, std::function<void()> wake) {
       auto [door, caller] = far.Sockets();
       return LineAtHand{Stream(door, door, wake), [caller = caller](host::SerialLine&) {
                           shutdown(caller, SHUT_WR);
                         }};
     }},
    {"TelnetSocketClosedByTheCaller",
     [](FarEnd& far, std::function<void()> wake) {
       auto [door, caller] = far.Sockets();
       return LineAtHand{Stream(door, door, wake, true),
                         [&far, caller = caller](host::SerialLine&) { far.Close(caller); }};
     }},
    {"SocketThatRefusesWhatIsSent",
     [](FarEnd& far, std::function<void()> wake) {
       auto [door, caller] = far.Sockets();
       return LineAtHand{Stream(door, door, wake), [caller = caller](host::SerialLine& line) {
                           shutdown(caller, SHUT_RD);
                           line.Send('x');
                           line.Flush();
                         }};
     }},
    {"StdioWhoseInputEnds",
     [](FarEnd& far, std::function<void()> wake) {
       auto [inRead, inWrite] = far.Pipe();
       auto [outRead, outWrite] = far.Pipe();
       return LineAtHand{Stream(inRead, outWrite, wake, false, true),
                         [&far, inWrite = inWrite](host::SerialLine&) { far.Close(inWrite); }};
     }},
    {"StdioWhoseOutputIsNoLongerRead",
     [](FarEnd& far, std::function<void()> wake) {
       auto [inRead, inWrite] = far.Pipe();
       auto [outRead, outWrite] = far.Pipe();
       return LineAtHand{Stream(inRead, outWrite, wake, false, true),
                         [&far, outRead = outRead](host::SerialLine&) { far.Close(outRead); }};
     }},
    {"StdioOnATerminalThatHangsUp",
     [](FarEnd& far, std::function<void()> wake) {
       auto [master, path] = far.Terminal();
       const int in = far.OpenSlave(path), out = far.OpenSlave(path);
       return LineAtHand{Stream(in, out, wake, false, true),
                         [&far, master = master](host::SerialLine&) { far.Close(master); }};
     }},
    {"DeviceThatHangsUp",
     [](FarEnd& far, std::function<void()> wake) {
       auto [master, path] = far.Terminal();
       return LineAtHand{Device(path, wake),
                         [&far, master = master](host::SerialLine&) { far.Close(master); }};
     }},
    {"DeviceWhoseCarrierDetectDrops",
     [](FarEnd& far, std::function<void()> wake) {
       auto [master, path] = far.Terminal();
       auto reader = [&far](int, int* status) {
         *status = far.modemStatus.load();
         return true;
       };
       return LineAtHand{Device(path, wake, reader),
                         [&far](host::SerialLine&) { far.modemStatus.store(TIOCM_CTS); }};
     }},
};

class LineHangupTest : public ::testing::TestWithParam<HangupCase> {};

TEST_P(LineHangupTest, WakesTheWaitAndEndsTheCarrier) {
  FarEnd far;
  Received received;
  LineAtHand atHand = GetParam().make(far, received.Wake());
  ASSERT_NE(atHand.line, nullptr);
  host::SerialLine& line = *atHand.line;
  line.StartReceiving(received.OnByte());
  EXPECT_TRUE(line.Carrier());

  const int wakes = received.Wakes();
  atHand.farEndGoes(line);
  // The door's wait blocks until woken: without a wake it would sit out
  // the idle time-out.
  EXPECT_TRUE(received.AwaitWakeAfter(wakes));
  EXPECT_FALSE(line.Carrier());
  line.StopReceiving();
}

INSTANTIATE_TEST_SUITE_P(EveryLineKind, LineHangupTest, ::testing::ValuesIn(kHangups),
                         [](const auto& info) { return std::string(info.param.name); });

// Output the caller does not read: a line of each kind, and the caller's
// side from which the test reads.
struct StalledCase {
  const char* name;
  std::function<std::pair<std::unique_ptr<host::SerialLine>, int>(FarEnd&, std::function<void()>)>
      make;
};

const StalledCase kStalled[] = {
    {"Socket",
     [](FarEnd& far, std::function<void()> wake) {
       auto [door, caller] = far.Sockets();
       return std::make_pair(Stream(door, door, wake), caller);
     }},
    {"StdioPipes",
     [](FarEnd& far, std::function<void()> wake) {
       auto [inRead, inWrite] = far.Pipe();
       auto [outRead, outWrite] = far.Pipe();
       return std::make_pair(Stream(inRead, outWrite, wake), outRead);
     }},
    {"Device",
     [](FarEnd& far, std::function<void()> wake) {
       auto [master, path] = far.Terminal();
       return std::make_pair(Device(path, wake), master);
     }},
};

class StalledOutputTest : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledOutputTest, WaitsBesideTheDoorAndGoesOutInOrderWhenTheCallerReads) {
  FarEnd far;
  Received received;
  // A variable of its own: clang 14 lets no lambda capture a structured binding.
  auto [made, caller] = GetParam().make(far, received.Wake());
  const std::unique_ptr<host::SerialLine> line = std::move(made);
  ASSERT_NE(line, nullptr);
  line->StartReceiving(received.OnByte());

  // Far more than any kernel buffer holds: a blocking write would never
  // come back while nobody reads.
  std::string sent(4 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 23);
  line->SendBytes(reinterpret_cast<const uint8_t*>(sent.data()), sent.size());
  line->Flush();
  EXPECT_FALSE(line->TransmitterEmpty());
  EXPECT_TRUE(line->Carrier());

  const int wakes = received.Wakes();
  std::string got;
  std::thread reader([&, caller = caller] { got = ReadPeer(caller, sent.size()); });
  reader.join();
  EXPECT_TRUE(received.AwaitWakeAfter(wakes));  // room: a door waiting to send goes on
  EXPECT_TRUE(Eventually([&] { return line->TransmitterEmpty(); }));
  EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes, in order";
  EXPECT_TRUE(line->Carrier());
  line->StopReceiving();
}

INSTANTIATE_TEST_SUITE_P(EveryLineKind, StalledOutputTest, ::testing::ValuesIn(kStalled),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineCloseTest, WhatWaitsStillReachesACallerWhoReads) {
  FarEnd far;
  auto [door, caller] = far.Sockets();
  const std::string sent(1 << 20, 'z');
  std::string got;
  std::thread reader;
  {
    Received received;
    auto line = Stream(door, door, received.Wake());
    line->StartReceiving(received.OnByte());
    line->SendBytes(reinterpret_cast<const uint8_t*>(sent.data()), sent.size());
    line->Flush();
    ASSERT_FALSE(line->TransmitterEmpty());
    reader = std::thread([&, caller = caller] { got = ReadPeer(caller, sent.size()); });
    line->StopReceiving();
  }  // closing sends the rest while the caller takes it
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
}

TEST(LineCloseTest, ACallerWhoReadsNothingDoesNotHoldTheClose) {
  FarEnd far;
  auto [door, caller] = far.Sockets();
  Received received;
  auto line = Stream(door, door, received.Wake());
  const std::string sent(4 << 20, 'z');
  line->SendBytes(reinterpret_cast<const uint8_t*>(sent.data()), sent.size());
  line->Flush();
  ASSERT_FALSE(line->TransmitterEmpty());
  line.reset();  // returns after a short grace instead of waiting for ever
}

// A listening TCP socket on the loopback and one connection to it: the
// door's end (accepted) and the caller's.
std::pair<int, int> TcpConnection(FarEnd& far) {
  const int listener = far.Keep(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(listen(listener, 1), 0);
  EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int caller = far.Keep(socket(AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return {far.Keep(accept(listener, nullptr, nullptr)), caller};
}

bool NoDelay(int fd) {
  int on = 0;
  socklen_t length = sizeof on;
  return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

TEST(LineBackendsTest, InheritedTcpSocketsSendEachWriteAtOnce) {
  for (const char* kind : {"fd:", "telnet:"}) {
    FarEnd far;
    auto [door, caller] = TcpConnection(far);
    ASSERT_FALSE(NoDelay(door));
    // The BBS keeps its own descriptor of the socket, as BBSes do.
    LineSettingScope scope(1, kind + std::to_string(dup(door)));
    Received received;
    host::OpenedLine line = host::OpenLineBackend(1, "", received.Wake());
    ASSERT_TRUE(line.ok()) << line.error();
    EXPECT_TRUE(NoDelay(door)) << kind;
  }
  // A local socket has no such option and opens as before.
  FarEnd far;
  auto [door, caller] = far.Sockets();
  LineSettingScope scope(1, "fd:" + std::to_string(dup(door)));
  Received received;
  EXPECT_TRUE(host::OpenLineBackend(1, "", received.Wake()).ok());
}

}  // namespace
