// connect:HOST:PORT against a real listening socket, and the lines named by
// handed-over descriptors and by drop files.

#include "host/line_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/line_backends.h"
#include "unit/line_test_support.h"

namespace {

using line_test::LineSettingScope;
using line_test::Received;

// A port on the loopback address the BBS (this test) listens on.
class Listener {
 public:
  // Binding with port 0 lets the kernel pick a free port; getsockname then reads the number back,
  // and ntohs puts it in host order for the setting's text.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes a connection into this queue before accept is called, so a test can
    // open its line first and call Accept afterwards on the same thread.
    EXPECT_EQ(listen(fd_, 1), 0);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) close(fd_);
  }
  int Accept() { return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  // The port number, free again once the listener is gone.
  int Close() {
    close(fd_);
    // Marks the descriptor as closed, so the destructor does not close a number that may by then
    // belong to something else.
    fd_ = -1;
    return port_;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(ConnectLineTest, BytesGoBothWaysRawAndTheBbsClosingIsCarrierLoss) {
  Listener bbs;
  // The setting must be in the environment before Open, and it stays there until the test ends.
  LineSettingScope scope(1, "connect:127.0.0.1:" + std::to_string(bbs.port()));
  Received received;
  std::string reason;
  std::unique_ptr<host::SerialLine> line = line_test::Open(1, received, &reason);
  ASSERT_NE(line, nullptr) << reason;
  const int caller = bbs.Accept();
  ASSERT_GE(caller, 0);
  line->StartReceiving(received.OnByte());

  // No telnet here: 255 is one byte each way.
  line->SendBytes(reinterpret_cast<const uint8_t*>("hi\xFF"), 3);
  line->Flush();
  EXPECT_EQ(line_test::ReadPeer(caller, 3), "hi\xFF");
  // Four bytes: 255, 251, 1 and 'k'. The first three form a telnet option command, which a telnet
  // layer would take out; here all four must arrive.
  line_test::WritePeer(caller, "\xFF\xFB\x01k");
  EXPECT_EQ(received.Await(4), "\xFF\xFB\x01k");
  EXPECT_TRUE(line->Carrier());

  close(caller);
  // The line's own thread notices the close, so the carrier is polled rather than checked once.
  EXPECT_TRUE(line_test::Eventually([&] { return !line->Carrier(); }));
  line->StopReceiving();
}

TEST(ConnectLineTest, AnAddressInBracketsConnects) {
  Listener bbs;
  LineSettingScope scope(1, "connect:[127.0.0.1]:" + std::to_string(bbs.port()));
  Received received;
  std::string reason;
  EXPECT_NE(line_test::Open(1, received, &reason), nullptr) << reason;
}

TEST(ConnectLineTest, UnusableSettingsGiveTheSettingAndTheReason) {
  // The temporary listener gives up its port within this statement, so nothing listens there when
  // the last row connects.
  const int closedPort = Listener().Close();
  const std::string refused = "connect:127.0.0.1:" + std::to_string(closedPort);
  // Each expected text is the whole setting, then ": " and the reason, so a setting that ends in a
  // colon shows two in a row.
  const std::pair<std::string, std::string> table[] = {
      {"connect:", "connect:: not HOST:PORT"},
      {"connect:localhost", "connect:localhost: not HOST:PORT"},
      {"connect::2323", "connect::2323: not HOST:PORT"},
      {"connect:127.0.0.1:", "connect:127.0.0.1:: not HOST:PORT"},
      {"connect:[::1]2323", "connect:[::1]2323: not HOST:PORT"},
      {refused, refused + ": Connection refused"},
  };
  for (const auto& [setting, expected] : table) {
    LineSettingScope scope(2, setting);
    Received received;
    std::string reason;
    EXPECT_EQ(line_test::Open(2, received, &reason), nullptr) << setting;
    EXPECT_EQ(reason, expected);
  }
}

TEST(LineOfHandleTest, TheKindOfDescriptorNamesTheLine) {
  line_test::SocketPair socket;
  line_test::PseudoTerminal terminal;
  const int slave = open(terminal.path.c_str(), O_RDWR | O_NOCTTY);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // A descriptor number that was valid and is closed again; nothing is opened before the checks,
  // so the number stays unused.
  const int closed = dup(pipeEnds[0]);
  close(closed);

  EXPECT_EQ(host::LineOfHandle(socket.door()), "telnet:" + std::to_string(socket.door()));
  EXPECT_EQ(host::LineOfHandle(slave), "stdio");
  EXPECT_EQ(host::LineOfHandle(pipeEnds[0]), "fd:" + std::to_string(pipeEnds[0]));
  EXPECT_EQ(host::LineOfHandle(closed), "");
  EXPECT_EQ(host::LineOfHandle(-1), "");
  close(slave);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
