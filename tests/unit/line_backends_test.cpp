// The line backends on real descriptors: socket pairs for inherited
// descriptors and telnet, pseudo-terminals for devices and standard I/O.

#include "host/line_backends.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/line_device.h"
#include "unit/line_test_support.h"

namespace {

using namespace line_test;


// TMARK_COMn names the line; unset, COM1 takes the line a DOOR32.SYS names.
TEST(LineSettingTest, TheVariableNamesTheLineElseTheDropFileDoesForComOne) {
  for (int port = 1; port <= 4; ++port) unsetenv(("TMARK_COM" + std::to_string(port)).c_str());
  // No serial device by default: /dev/ttyS0 may be the machine's console.
  EXPECT_EQ(host::LineSetting(1, ""), "");
  EXPECT_EQ(host::LineSetting(4, ""), "");
  EXPECT_FALSE(host::StdioIsALine(""));
  EXPECT_EQ(host::LineSetting(1, "telnet:7"), "telnet:7");
  EXPECT_EQ(host::LineSetting(2, "telnet:7"), "");
  // A DOOR32.SYS that names a terminal makes standard input and output the
  // caller's line.
  EXPECT_TRUE(host::StdioIsALine("stdio"));
  {
    LineSettingScope first(1, "fd:5");
    EXPECT_EQ(host::LineSetting(1, "telnet:7"), "fd:5");
    EXPECT_FALSE(host::StdioIsALine("stdio"));
  }
  LineSettingScope stdio(3, "stdio");
  EXPECT_EQ(host::LineSetting(3, ""), "stdio");
  EXPECT_TRUE(host::StdioIsALine(""));
  {
    LineSettingScope empty(2, "");
    EXPECT_EQ(host::LineSetting(2, ""), "");
  }
}

TEST(LineBackendsTest, UnusableSettingsGiveTheDeviceAndTheReason) {
  Received received;
  // A number that was valid a moment ago and is now free. The system hands out the lowest free
  // number first, so the row using it also depends on the failed opens before it having released
  // theirs.
  const int closedFd = [] {
    const int fd = dup(STDERR_FILENO);
    close(fd);
    return fd;
  }();
  // The reason repeats the setting, then a colon and the cause, which is why "fd:" yields two
  // colons in a row. The empty setting has nothing to repeat and names the variable of port 2, the
  // port opened below.
  const std::pair<std::string, std::string> table[] = {
      {"/nonexistent/ttyS9", "/nonexistent/ttyS9: No such file or directory"},
      {"/dev/null", "/dev/null: Inappropriate ioctl for device"},
      {"fd:x1", "fd:x1: not a descriptor number"},
      {"fd:", "fd:: not a descriptor number"},
      {"telnet:-3", "telnet:-3: not a descriptor number"},
      {"fd:" + std::to_string(closedFd), "fd:" + std::to_string(closedFd) + ": Bad file descriptor"},
      {"", "set TMARK_COM2 to the caller's line"},
  };
  for (const auto& [setting, expected] : table) {
    LineSettingScope scope(2, setting);
    std::string reason;
    EXPECT_EQ(Open(2, received, &reason), nullptr) << setting;
    EXPECT_EQ(reason, expected);
  }
}

// A line on an inherited socket (fd:N); the test holds the caller's end.
class InheritedLineTest : public ::testing::Test {
 protected:
  // The assertion stops a test here if the line did not open, before its body could use a null
  // pointer.
  void SetUp() override {
    line = Open(1, received, &reason);
    ASSERT_NE(line, nullptr) << reason;
    pair.fds[0] = -1;  // the line owns it now
  }

  // The order of these members matters. The scope builds its setting from the pair's descriptor,
  // so the pair comes first; the line comes last and is destroyed first, while the receiver it
  // calls back still exists.
  SocketPair pair;
  LineSettingScope scope{1, "fd:" + std::to_string(pair.door())};
  Received received;
  std::string reason;
  std::unique_ptr<host::SerialLine> line;
};

TEST_F(InheritedLineTest, InheritedDescriptorCarriesBytesBothWaysUntilThePeerCloses) {
  line->StartReceiving(received.OnByte());
  EXPECT_TRUE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  EXPECT_TRUE(line->TransmitterEmpty());
  line->SetDivisor(48);   // recorded, no effect on a stream
  line->SetLineControl(0x03);
  line->SetDtr(true);
  line->SetRts(true);

  // 0xFF is special to telnet and 0x13 is XOFF to a terminal; on a plain descriptor both must
  // arrive as data.
  WritePeer(pair.peer(), std::string("hi\xFF\x13", 4));
  EXPECT_EQ(received.Await(4), std::string("hi\xFF\x13", 4));
  EXPECT_GE(received.Wakes(), 1);

  for (char c : std::string("out\xFF\r\n", 6)) line->Send(static_cast<uint8_t>(c));
  line->Flush();
  EXPECT_EQ(ReadPeer(pair.peer(), 6), std::string("out\xFF\r\n", 6));

  // Counted before the close, so a wake that comes before the waiting starts is not missed.
  const int wakes = received.Wakes();
  pair.ClosePeer();
  received.AwaitWakeAfter(wakes);
  EXPECT_TRUE(Eventually([&] { return !line->Carrier(); }));
  line->Send('x');
  line->Flush();  // nobody there: nothing happens
  line->StopReceiving();
}

TEST_F(InheritedLineTest, DtrOffShutsTheConnectionDown) {
  line->StartReceiving(received.OnByte());
  // Dropping DTR is how a program hangs up a modem; on a stream it ends the connection instead.
  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(ReadPeer(pair.peer(), 1), "");  // end of file at the caller's side
  line->SetDtr(true);                        // a hung-up stream stays down
  EXPECT_FALSE(line->Carrier());
}

TEST_F(InheritedLineTest, APeerThatHasClosedIsNoCarrierAtOnce) {
  line->StartReceiving(received.OnByte());
  pair.ClosePeer();
  // No waiting for the receiver thread: the first test after the close sees it.
  EXPECT_FALSE(line->Carrier());
  line->StopReceiving();
}

TEST_F(InheritedLineTest, AFailedWriteIsCarrierLoss) {
  // The peer still sends but takes nothing more: only the write can tell.
  ASSERT_EQ(shutdown(pair.peer(), SHUT_RD), 0);
  // Nothing has been written yet, so the loss cannot show before the flush below.
  EXPECT_TRUE(line->Carrier());
  line->Send('a');
  line->Flush();
  EXPECT_FALSE(line->Carrier());
}

TEST(LineBackendsTest, TelnetNegotiatesAndFiltersBothWays) {
  SocketPair pair;
  LineSettingScope scope(2, "telnet:" + std::to_string(pair.door()));
  Received received;
  auto line = Open(2, received, nullptr);
  ASSERT_NE(line, nullptr);
  // The line closes this descriptor, so the pair must forget it.
  pair.fds[0] = -1;
  // The door speaks first, before receiving starts: WILL ECHO, WILL SUPPRESS-GO-AHEAD and DO
  // SUPPRESS-GO-AHEAD, three bytes each.
  EXPECT_EQ(ReadPeer(pair.peer(), 9), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03");
  line->StartReceiving(received.OnByte());

  // The client agrees, offers its terminal type, and types.
  const std::string subnegotiation("\xFF\xFA\x18\x00X\xFF\xF0", 7);
  WritePeer(pair.peer(), std::string("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x18") +
                             "a\xFF\xFF" + "b\r" + '\0' + "c\r\n" + subnegotiation + "d");
  // Seven bytes are left: the doubled 0xFF becomes one, CR NUL and CR LF each become a bare CR,
  // and the commands and the subnegotiation disappear.
  EXPECT_EQ(received.Await(7), std::string("a\xFF" "b\rc\rd"));
  // The refusal is the next thing sent, so the client's agreements before it drew no answer, which
  // could otherwise start an endless exchange.
  EXPECT_EQ(ReadPeer(pair.peer(), 3), "\xFF\xFE\x18");  // terminal type refused

  // A 0xFF in the output is doubled so that the client takes it as data: two bytes in, three out.
  for (char c : std::string("\xFFz", 2)) line->Send(static_cast<uint8_t>(c));
  line->Flush();
  EXPECT_EQ(ReadPeer(pair.peer(), 3), "\xFF\xFFz");
  line->StopReceiving();
}

TEST(LineBackendsTest, DeviceOnAPseudoTerminal) {
  PseudoTerminal pty;
  termios cooked = pty.SlaveModes();
  // Set beforehand so that finding it clear later proves the line cleared it.
  cooked.c_cflag |= HUPCL;
  {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
    tcsetattr(fd, TCSANOW, &cooked);
    close(fd);
  }
  LineSettingScope scope(3, pty.path);
  Received received;
  std::string reason;
  auto line = Open(3, received, &reason);
  ASSERT_NE(line, nullptr) << reason;
  line->StartReceiving(received.OnByte());

  const termios raw = pty.SlaveModes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
  EXPECT_NE(raw.c_cflag & CLOCAL, 0u);

  // The divisor counts down from 115200, so 12 means 9600.
  line->SetDivisor(12);
  // (A pseudo-terminal keeps 8 data bits whatever it is told; the format
  // flags are checked on their own below.)
  line->SetLineControl(0x03);
  // These modes were read before SetDivisor, so this shows that opening alone leaves the speed as
  // it was.
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&cooked));
  const termios set = pty.SlaveModes();
  EXPECT_EQ(cfgetospeed(&set), static_cast<speed_t>(B9600));
  line->SetDivisor(0);  // no rate: the device keeps 9600
  const termios kept = pty.SlaveModes();
  EXPECT_EQ(cfgetospeed(&kept), static_cast<speed_t>(B9600));

  // A pseudo-terminal has no modem lines: carrier and CTS are there.
  EXPECT_TRUE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  line->SetDtr(true);
  line->SetRts(true);

  // With ICRNL the CR would arrive as LF, and with IXON the 0x11 (XON) would be swallowed.
  WritePeer(pty.master, "k\r\x11");
  EXPECT_EQ(received.Await(3), "k\r\x11");
  for (char c : std::string("line\r\n")) line->Send(static_cast<uint8_t>(c));
  line->Flush();
  EXPECT_EQ(ReadPeer(pty.master, 6), "line\r\n");

  pty.CloseMaster();
  EXPECT_TRUE(Eventually([&] { return !line->Carrier(); }));
  line->StopReceiving();
}

TEST(LineBackendsTest, DeviceClosedLeavesHupclOffAndModesRestored) {
  PseudoTerminal pty;
  const termios before = pty.SlaveModes();
  {
    LineSettingScope scope(3, pty.path);
    Received received;
    auto line = Open(3, received, nullptr);
    ASSERT_NE(line, nullptr);
    line->SetDivisor(1);
  }
  // Read after the line has closed. The local modes are back, but HUPCL stays off, since with it
  // the last close would drop DTR and with it the call.
  const termios after = pty.SlaveModes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
}

TEST(LineBackendsTest, DtrOffOnADeviceWithoutModemLinesHangsUp) {
  PseudoTerminal pty;
  LineSettingScope scope(3, pty.path);
  Received received;
  auto line = Open(3, received, nullptr);
  ASSERT_NE(line, nullptr);
  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  line->Send('x');
  line->Flush();
  // A zero time-out only looks at what is there already.
  pollfd in = {pty.master, POLLIN, 0};
  EXPECT_EQ(poll(&in, 1, 0), 0);  // nothing went out
}

TEST(LineBackendsTest, StdioOnACookedTerminalIsRawForTheSessionOnly) {
  PseudoTerminal pty;
  // Stays open throughout, so the modes can be read during the session and again after the line
  // has gone.
  const int slave = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios cooked;
  tcgetattr(slave, &cooked);
  cooked.c_lflag |= ECHO | ICANON | ISIG;
  cooked.c_oflag |= OPOST | ONLCR;
  tcsetattr(slave, TCSANOW, &cooked);

  // Standard input and output become the terminal for the session; nothing
  // is asserted while they are redirected.
  fflush(stdout);
  const int savedIn = dup(STDIN_FILENO), savedOut = dup(STDOUT_FILENO);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  termios during{};
  std::string got, echoed, reason;
  bool opened = false;
  {
    LineSettingScope scope(1, "stdio");
    Received received;
    auto line = Open(1, received, &reason);
    // An ASSERT here would return from the test with standard input and output still redirected,
    // so the outcome is only noted.
    if (line) {
      opened = true;
      line->StartReceiving(received.OnByte());
      tcgetattr(slave, &during);
      WritePeer(pty.master, "ab\x03\n");
      got = received.Await(4);
      for (char c : std::string("x\n")) line->Send(static_cast<uint8_t>(c));
      line->Flush();
      echoed = ReadPeer(pty.master, 2);
      line->StopReceiving();
    }
  }
  dup2(savedIn, STDIN_FILENO);
  dup2(savedOut, STDOUT_FILENO);
  close(savedIn);
  close(savedOut);

  ASSERT_TRUE(opened) << reason;
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(got, "ab\x03\n");  // no signal from Ctrl-C, no line editing
  EXPECT_EQ(echoed, "x\n");    // no echo of "ab", no CR added to the LF
  termios restored;
  tcgetattr(slave, &restored);
  EXPECT_EQ(restored.c_lflag & (ECHO | ICANON | ISIG), static_cast<tcflag_t>(ECHO | ICANON | ISIG));
  EXPECT_EQ(restored.c_oflag & (OPOST | ONLCR), static_cast<tcflag_t>(OPOST | ONLCR));
  close(slave);
}

TEST(DeviceLineTest, SpeedNearestTheDivisorsRate) {
  // The rate is 115200 divided by the divisor. 1047 gives about 110; 0xFFFF gives less than 2 and
  // ends at the lowest speed, B50; 0 has no rate and gives B0.
  const std::pair<uint16_t, speed_t> table[] = {
      {48, B2400},  {12, B9600},   {6, B19200}, {3, B38400}, {2, B57600}, {1, B115200},
      {4, B38400},  // 28800 lies midway between 19200 and 38400: the higher
      {24, B4800},  {384, B300},   {96, B1200}, {1047, B110}, {0xFFFF, B50}, {0, B0}};
  for (const auto& [divisor, speed] : table)
    EXPECT_EQ(host::DeviceLine::SpeedForDivisor(divisor), speed) << divisor;
}

TEST(DeviceLineTest, LineControlToTermiosFlags) {
  struct Case {
    uint8_t lcr;
    tcflag_t flags;
  };
  // Bits 0 and 1 give the data bits above five, bit 2 the longer stop, bit 3 parity and bit 4 even
  // parity. 0x1A is binary 11010: seven bits, even parity. Without bit 4, 0x0A gives odd parity.
  const Case table[] = {{0x03, CS8},
                        {0x00, CS5},
                        {0x07, CS8 | CSTOPB},
                        {0x1A, CS7 | PARENB},
                        {0x0A, CS7 | PARENB | PARODD},
                        {0x0D, CS6 | CSTOPB | PARENB | PARODD}};
  for (const Case& c : table) {
    const tcflag_t kept = CREAD | CLOCAL;
    // Starts with every format flag set, so leftovers of the old format would show, while CREAD
    // and CLOCAL must survive.
    EXPECT_EQ(host::DeviceLine::ControlFlagsFor(c.lcr, kept | CS8 | PARENB | PARODD | CSTOPB),
              kept | c.flags)
        << int{c.lcr};
  }
}

}  // namespace
