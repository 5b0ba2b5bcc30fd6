/*
 * Drives the door's serial port code against a fake line and a virtual clock. Bytes that arrive on
 * the line land in a receive ring when the clock is advanced, and the port's read calls take them
 * out; sent bytes are recorded with their times. Waits for XON, for CTS or for the transmitter
 * pass in virtual time, so minutes of waiting cost nothing. Most port calls need PortOpen first,
 * and the tests also pin down what happens without it.
 */
#include "door/runtime/serial_port.h"

#include <gtest/gtest.h>

#include "door/runtime/door_context.h"
#include "support/exit_code.h"
#include "support/fake_host.h"

namespace {

using testing_support::FakeHost;

// The door is built on the host, so the host is declared first and destroyed last.
class SerialPortTest : public ::testing::Test {
 protected:
  // Lets the fake line deliver what has arrived by now.
  void Deliver() { fake.Advance(0); }

  // Elapsed tick changes between two virtual times, as the fake counts them.
  static int64_t TicksAt(int64_t milliseconds) { return milliseconds * 1193182 / 65536 / 1000; }

  FakeHost fake;
  door::DoorContext door{fake};
};

TEST_F(SerialPortTest, OpenRaisesDtrAndRtsAndStartsReceiving) {
  door::PortOpen(door, 2);
  EXPECT_TRUE(door.port.open);
  EXPECT_EQ(fake.openedPort, 2);
  EXPECT_TRUE(fake.line.receiving);
  EXPECT_TRUE(fake.line.dtr);
  EXPECT_TRUE(fake.line.rts);
  // In the modem control register these bits are DTR (01h), RTS (02h) and OUT2 (08h), which lets
  // the interrupts through on a PC.
  EXPECT_EQ(door.port.modemControl & 0x0B, 0x0B);
  // Opening never drops DTR, even for a moment.
  for (const auto& change : fake.line.dtrChanges) EXPECT_TRUE(change.second);
}

TEST_F(SerialPortTest, OnlyPortsOneToFourOpenAndOnlyOnce) {
  // Values just outside the range, a negative one and a large one must all leave the host's line
  // unopened.
  for (int16_t number : {0, 5, -16, 255}) {
    door::PortOpen(door, number);
    EXPECT_FALSE(door.port.open) << number;
    EXPECT_EQ(fake.openedPort, 0) << number;
  }
  door::PortOpen(door, 1);
  // A second open while the port is in use is ignored and does not switch ports.
  door::PortOpen(door, 3);
  EXPECT_EQ(door.port.portNumber, 1);
  EXPECT_EQ(fake.openedPort, 1);
}

TEST_F(SerialPortTest, ALineThatCannotBeOpenedIsAStartupErrorNamingPortDeviceAndReason) {
  // Makes the host refuse the line with this text, which must reach the notice unchanged.
  fake.openLineFailure = "/dev/ttyS2: No such file or directory";
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::PortOpen(door, 3); }), 0) << "PortOpen returned";
  EXPECT_FALSE(door.port.open);
  ASSERT_EQ(fake.notices.size(), 1u);
  EXPECT_EQ(fake.notices[0],
            "\xFE ERROR: Unable to open COM3 (/dev/ttyS2: No such file or directory)!");
  EXPECT_EQ(fake.beeps, 2);
}

TEST_F(SerialPortTest, CloseFlushesLowersRtsAndLeavesDtrRaised) {
  door::PortOpen(door, 1);
  door::PortSendChar(door, 'x');
  // Sending may flush as well, so the count is taken after it and the increase belongs to
  // PortClose.
  const int flushesBefore = fake.line.flushes;
  door::PortClose(door);
  EXPECT_FALSE(door.port.open);
  EXPECT_GT(fake.line.flushes, flushesBefore);
  EXPECT_FALSE(fake.line.receiving);
  EXPECT_TRUE(fake.line.dtr);
  EXPECT_FALSE(fake.line.rts);
  // RTS and OUT2 are cleared and DTR alone stays, because a modem may hang up when DTR falls and
  // the caller must survive the door's end.
  EXPECT_EQ(door.port.modemControl & 0x0B, 0x01);
  for (const auto& change : fake.line.dtrChanges) EXPECT_TRUE(change.second);
  door::PortClose(door);  // closing twice is harmless
  EXPECT_TRUE(fake.line.dtr);
}

TEST_F(SerialPortTest, DivisorIs115200DividedByTheRateInSixteenBits) {
  door::PortOpen(door, 1);
  // The quotient is cut, not rounded, and then kept to 16 bits: 115200 / 26400 gives 4, a rate of
  // 1 gives 115200 - 65536 = 49664, and -2400 gives -48, which is FFD0h.
  const std::pair<int32_t, uint16_t> table[] = {
      {2400, 48}, {9600, 12},  {19200, 6}, {38400, 3},  {57600, 2},
      {115200, 1}, {26400, 4}, {4800, 24}, {300, 384}, {1, 49664},  // 115200 & FFFFh
      {230400, 0}, {-2400, 0xFFD0}};
  for (const auto& [rate, divisor] : table) {
    door::PortSetBaud(door, rate);
    EXPECT_EQ(door.port.divisor, divisor) << rate;
    EXPECT_EQ(fake.line.divisor, divisor) << rate;
  }
  // A rate of zero cannot be divided by, so the divisor of the last row has to remain.
  door::PortSetBaud(door, 0);  // leaves the rate alone
  EXPECT_EQ(door.port.divisor, 0xFFD0);
}

TEST_F(SerialPortTest, LineControlValues) {
  door::PortOpen(door, 1);
  struct Case {
    int16_t data, parity, stop;
    uint8_t value;
  };
  // Bits 0 and 1 hold the data bits less five, bit 2 the second stop bit, bit 3 turns parity on
  // and bit 4 makes it even. So 7 data bits with parity 1 give 02h + 18h = 1Ah, and parity 2 is
  // odd.
  const Case table[] = {{8, 0, 1, 0x03}, {7, 1, 1, 0x1A}, {7, 2, 1, 0x0A},
                        {5, 0, 1, 0x00}, {8, 0, 2, 0x07}, {6, 2, 2, 0x0D}};
  for (const Case& c : table) {
    door::PortSetFormat(door, c.data, c.parity, c.stop);
    EXPECT_EQ(door.port.lineControl, c.value) << c.data << c.parity << c.stop;
    EXPECT_EQ(fake.line.lineControl, c.value);
  }
  // Starts the bad formats from a known 03h, since the table above ended on 0Dh.
  door::PortSetFormat(door, 8, 0, 1);
  // One value out of range spoils the whole call: no part of the format may reach the register.
  // The last field of these rows is not used.
  const Case invalid[] = {{4, 0, 1, 0}, {9, 0, 1, 0}, {8, 3, 1, 0}, {8, -1, 1, 0},
                          {8, 0, 0, 0}, {8, 0, 3, 0}};
  for (const Case& c : invalid) {
    door::PortSetFormat(door, c.data, c.parity, c.stop);
    EXPECT_EQ(door.port.lineControl, 0x03) << c.data << c.parity << c.stop;
    EXPECT_EQ(fake.line.lineControl, 0x03);
  }
}

TEST_F(SerialPortTest, SetLineActsOnlyWhileOpen) {
  // On a closed port the call must neither open the line nor store the values for later.
  door::PortSetLine(door, 38400, 7, 1, 2);
  EXPECT_EQ(door.port.divisor, 0);
  EXPECT_EQ(door.port.lineControl, 0);
  EXPECT_EQ(fake.openedPort, 0);

  door::PortOpen(door, 4);
  door::PortSetLine(door, 38400, 8, 0, 1);
  EXPECT_EQ(fake.line.divisor, 3);
  EXPECT_EQ(fake.line.lineControl, 0x03);

  door::PortClose(door);
  // The values set while the port was open stay as they were after it is closed.
  door::PortSetLine(door, 2400, 7, 1, 2);
  EXPECT_EQ(door.port.divisor, 3);
  EXPECT_EQ(fake.line.divisor, 3);
}

TEST_F(SerialPortTest, EmptyRingGives255AndLeavesTheIndexes) {
  door::PortOpen(door, 1);
  fake.line.Arrive("ab");
  Deliver();
  EXPECT_EQ(door::PortReadChar(door), 'a');
  EXPECT_EQ(door::PortReadChar(door), 'b');
  const uint16_t read = door.port.readIndex, write = door.port.writeIndex;
  EXPECT_FALSE(door::PortCharWaiting(door));
  // 255 can also arrive as a real character, so PortCharWaiting is the way to tell an empty ring.
  EXPECT_EQ(door::PortReadChar(door), 255);
  EXPECT_EQ(door.port.readIndex, read);
  EXPECT_EQ(door.port.writeIndex, write);
}

TEST_F(SerialPortTest, RingWrapsAround) {
  door::PortOpen(door, 1);
  std::string expected;
  // Three rounds of 700 make 2100 characters, more than the ring holds, yet it is emptied after
  // each round and so never fills up.
  for (int round = 0; round < 3; ++round) {
    std::string chunk;
    // The letters run on across the rounds, which start at A, Y and W, so characters left over
    // from the round before would not match.
    for (int i = 0; i < 700; ++i) chunk.push_back(static_cast<char>('A' + (round * 700 + i) % 26));
    fake.line.Arrive(chunk);
    Deliver();
    std::string got;
    while (door::PortCharWaiting(door)) got.push_back(static_cast<char>(door::PortReadChar(door)));
    EXPECT_EQ(got, chunk) << round;
  }
}

TEST_F(SerialPortTest, AFullRingKeeps1023CharactersAndDropsTheRest) {
  door::PortOpen(door, 1);
  std::string first;
  for (int i = 0; i < 1023; ++i) first.push_back(static_cast<char>('0' + i % 10));
  // The ring is full after the 1023 digits. The late characters are lost and the old ones stay, so
  // nothing unread is overwritten.
  fake.line.Arrive(first + "LOST");
  Deliver();
  std::string got;
  while (door::PortCharWaiting(door)) got.push_back(static_cast<char>(door::PortReadChar(door)));
  EXPECT_EQ(got, first);
  // Room again: new characters are kept.
  fake.line.Arrive("ok");
  Deliver();
  EXPECT_EQ(door::PortReadChar(door), 'o');
  EXPECT_EQ(door::PortReadChar(door), 'k');
}

TEST_F(SerialPortTest, XoffStopsOutputUntilXonAndNeitherReachesTheRing) {
  door::PortOpen(door, 1);
  fake.line.Arrive("\x13");
  // XON is due at 5000 on the virtual clock, which only the wait inside PortSendChar will reach.
  fake.line.Arrive("\x11", 5000);
  Deliver();
  EXPECT_TRUE(door.port.xoffReceived);
  EXPECT_FALSE(door::PortCharWaiting(door));
  door::PortSendChar(door, 'A');
  EXPECT_EQ(fake.line.sent, "A");
  ASSERT_EQ(fake.line.sendTimes.size(), 1u);
  EXPECT_GE(fake.line.sendTimes[0], 5000);
  // The upper limit shows that the wait ends soon after the XON.
  EXPECT_LT(fake.line.sendTimes[0], 5100);
  EXPECT_FALSE(door::PortCharWaiting(door));
  EXPECT_GE(fake.line.flushes, 1);  // what came before went out before the wait
}

TEST_F(SerialPortTest, AnyOtherCharacterResumesOutputAndIsKept) {
  door::PortOpen(door, 1);
  fake.line.Arrive("\x13");
  // Any character but XOFF ends the wait here, and unlike XON it is data that the door must still
  // be able to read.
  fake.line.Arrive("y", 300000);  // five minutes: the XOFF wait has no budget
  Deliver();
  door::PortSendChar(door, 'B');
  EXPECT_EQ(fake.line.sent, "B");
  EXPECT_GE(fake.line.sendTimes[0], 300000);
  EXPECT_EQ(door::PortReadChar(door), 'y');
  EXPECT_FALSE(door::PortCharWaiting(door));
}

TEST_F(SerialPortTest, CarrierLossEndsTheXoffWait) {
  door::PortOpen(door, 1);
  fake.line.Arrive("\x13");
  Deliver();
  // Neither XON nor another character will come, so without the carrier check this wait would not
  // end. The test looks at the time alone, not at whether the character went out.
  fake.line.carrierDropsAt = 7000;
  door::PortSendChar(door, 'C');
  EXPECT_GE(fake.NowMilliseconds(), 7000);
  EXPECT_LT(fake.NowMilliseconds(), 7100);
}

TEST_F(SerialPortTest, CtsHeldLowDropsEachCharacterAfter2160TickChanges) {
  door::PortOpen(door, 1);
  fake.line.clearToSend = false;
  // The second character waits just as long as the first: the budget starts anew for each one.
  for (int i = 0; i < 2; ++i) {
    const int64_t start = fake.NowMilliseconds();
    const int64_t startTicks = TicksAt(start);
    door::PortSendChar(door, 'Z');
    const int64_t spent = TicksAt(fake.NowMilliseconds()) - startTicks;
    // At about 18.2 ticks a second this is close to two minutes of virtual time.
    EXPECT_EQ(spent, 2160) << i;
  }
  EXPECT_EQ(fake.line.sent, "");
}

TEST_F(SerialPortTest, CtsAndTransmitterShareOneBudget) {
  // CTS comes up after 1000 tick changes; the transmitter never empties, so
  // the character is dropped when the remaining 1160 are spent as well.
  class LateCtsLine : public host::SerialLine {
   public:
    explicit LateCtsLine(FakeHost& h) : host_(h) {}
    void StartReceiving(std::function<void(uint8_t)>) override {}
    void StopReceiving() override {}
    // Records the byte, so an empty string at the end proves that the character was dropped.
    void Send(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
    void Flush() override {}
    bool Carrier() override { return true; }
    bool ClearToSend() override { return host_.Ticks() >= 1000; }
    bool TransmitterEmpty() override { return false; }
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    void SetDivisor(uint16_t) override {}
    void SetLineControl(uint8_t) override {}
    std::string sent;

   private:
    FakeHost& host_;
  };
  class LateCtsHost : public FakeHost {
   public:
    host::OpenedLine OpenLine(int) override {
      auto line = std::make_unique<LateCtsLine>(*this);
      // The pointer is taken before ownership passes to the caller. It does not keep the line
      // alive, so it may be used only while the port holds the line.
      opened = line.get();
      return line;
    }
    LateCtsLine* opened = nullptr;
  };
  LateCtsHost lateCts;
  door::DoorContext door(lateCts);
  door::PortOpen(door, 1);
  ASSERT_NE(lateCts.opened, nullptr);
  door::PortSendChar(door, 'S');
  // A new host's ticks start at 0. Two separate budgets would have ended at 1000 + 2160 = 3160.
  EXPECT_EQ(lateCts.Ticks(), 2160);
  EXPECT_EQ(lateCts.opened->sent, "");
  door::PortClose(door);
}

TEST_F(SerialPortTest, TransmitterThatNeverEmptiesDropsTheCharacter) {
  door::PortOpen(door, 1);
  fake.line.transmitterEmpty = false;
  const int64_t startTicks = TicksAt(fake.NowMilliseconds());
  door::PortSendChar(door, 'T');
  EXPECT_EQ(TicksAt(fake.NowMilliseconds()) - startTicks, 2160);
  EXPECT_EQ(fake.line.sent, "");
  // A dropped character must not block the port: the next one goes out as soon as the transmitter
  // is free.
  fake.line.transmitterEmpty = true;
  door::PortSendChar(door, 'U');
  EXPECT_EQ(fake.line.sent, "U");
}

TEST_F(SerialPortTest, SendingRaisesDtrAgain) {
  door::PortOpen(door, 1);
  door::PortSetDtr(door, false);
  EXPECT_FALSE(fake.line.dtr);
  // The port's copy of the register has to follow the line, because later changes to other bits
  // build on it.
  EXPECT_EQ(door.port.modemControl & 0x01, 0);
  door::PortSetDtr(door, true);
  EXPECT_TRUE(fake.line.dtr);
  // Lowered once more so that the send itself, and not PortSetDtr, is what raises it.
  door::PortSetDtr(door, false);
  door::PortSendChar(door, 'd');
  EXPECT_TRUE(fake.line.dtr);
  EXPECT_EQ(fake.line.sent, "d");
}

TEST_F(SerialPortTest, NoPortBehindARemoteSession) {
  // ComPort outside 1-4: nothing is sent, the carrier is present, no key.
  door::PortOpen(door, 0);
  door::PortSendChar(door, 'x');
  door::PortFlush(door);
  door::PortSetDtr(door, false);
  EXPECT_EQ(fake.line.sent, "");
  EXPECT_EQ(fake.line.flushes, 0);
  EXPECT_TRUE(fake.line.dtrChanges.empty());
  // With no line to ask, the carrier counts as present, so a session without a port is not taken
  // for a lost call.
  EXPECT_TRUE(door::PortCarrier(door));
  EXPECT_FALSE(door::PortCharWaiting(door));
  EXPECT_EQ(door::PortReadChar(door), 255);
}

TEST_F(SerialPortTest, CarrierAndFlushFollowTheLine) {
  door::PortOpen(door, 1);
  EXPECT_TRUE(door::PortCarrier(door));
  fake.line.carrier = false;
  EXPECT_FALSE(door::PortCarrier(door));
  door::PortSendChar(door, 'q');
  // Taken after the send, so that exactly one more flush can be put down to PortFlush.
  const int before = fake.line.flushes;
  door::PortFlush(door);
  EXPECT_EQ(fake.line.flushes, before + 1);
}

}  // namespace
