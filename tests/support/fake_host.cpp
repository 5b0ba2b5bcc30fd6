/*
 * Drives scripted keys and line bytes from one virtual clock. Delay, ReadKey and WaitForInput move
 * it through Advance, which then hands the bytes that have come due to the line's receiver. Both
 * queues are read from the front only and are not sorted, so a script must add events in order of
 * time. The line handle has no state of its own: it works on the host's FakeLine, which the test
 * reads and changes directly.
 */
#include "support/fake_host.h"

#include <algorithm>
#include <limits>

namespace testing_support {

namespace {

// Holds references into the host, so it must not outlive it.
class FakeLineHandle : public host::SerialLine {
 public:
  FakeLineHandle(FakeLine& line, FakeHost& fakeHost) : line_(line), host_(fakeHost) {}
  // A line given up receives no more.
  ~FakeLineHandle() override { StopReceiving(); }
  void StartReceiving(std::function<void(uint8_t)> onByte) override {
    // Bytes already due are not delivered here; they wait for the next Advance, KeyPressed or
    // WaitForInput.
    line_.onByte = std::move(onByte);
    line_.receiving = true;
  }
  void StopReceiving() override {
    line_.receiving = false;
    line_.onByte = nullptr;
  }
  void Send(uint8_t byte) override {
    line_.sent.push_back(static_cast<char>(byte));
    line_.sendTimes.push_back(host_.NowMilliseconds());
    // Called last, so the callback finds the byte and its time already recorded.
    if (line_.onSend) line_.onSend(line_);
  }
  void Flush() override { ++line_.flushes; }
  bool Carrier() override {
    // The drop takes effect when the carrier is asked for; until then the field still reads true.
    // Once the time has passed, each call clears it again.
    if (line_.carrierDropsAt >= 0 && host_.NowMilliseconds() >= line_.carrierDropsAt)
      line_.carrier = false;
    return line_.carrier;
  }
  bool ClearToSend() override { return line_.clearToSend; }
  bool TransmitterEmpty() override { return line_.transmitterEmpty; }
  void SetDtr(bool on) override {
    line_.dtr = on;
    // Recorded at each call, even when the level does not change.
    line_.dtrChanges.emplace_back(host_.NowMilliseconds(), on);
    if (line_.onDtr) line_.onDtr(line_, on);
  }
  void SetRts(bool on) override { line_.rts = on; }
  void SetDivisor(uint16_t divisor) override { line_.divisor = divisor; }
  void SetLineControl(uint8_t lineControl) override { line_.lineControl = lineControl; }

 private:
  FakeLine& line_;
  FakeHost& host_;
};

}  // namespace

void FakeLine::Arrive(const std::string& bytes, int64_t atMilliseconds) {
  for (char c : bytes) incoming.push_back(Pending{atMilliseconds, static_cast<uint8_t>(c)});
}

FakeHost::FakeHost() { screen_.onBell = [this] { ++beeps; }; }

void FakeHost::SetTime(uint16_t hour, uint16_t minute, uint16_t second) {
  // Taking off the time already run makes the clock show the given time now: at 5000 ms, 10:00:00
  // stores 35995000, and Now adds the 5000 back.
  dayBase_ = (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * 1000 - now_;
}

void FakeHost::SetDate(uint16_t year, uint16_t month, uint16_t day) { date_ = {year, month, day}; }

void FakeHost::TypeKeys(const std::string& keys, int64_t atMilliseconds) {
  // A negative time means the moment of this call.
  for (char c : keys) keys_.push_back(Key{atMilliseconds < 0 ? now_ : atMilliseconds,
                                          static_cast<uint8_t>(c)});
}

void FakeHost::TypeScan(uint8_t scanCode, int64_t atMilliseconds) {
  const int64_t at = atMilliseconds < 0 ? now_ : atMilliseconds;
  // A two-code key is a zero followed by the scan code, both due together, so it takes two ReadKey
  // calls.
  keys_.push_back(Key{at, 0});
  keys_.push_back(Key{at, scanCode});
}

void FakeHost::Advance(int64_t milliseconds) {
  now_ += milliseconds;
  if (now_ > starvationLimit) throw FakeHostStarved("virtual clock ran past its limit");
  // Comes after the clock has moved: a byte due at 200 during a delay to 1000 is delivered with
  // the clock at 1000.
  DeliverDueLineBytes();
}

host::TimeOfDay FakeHost::Now() {
  // The double remainder keeps the value within the day for negative sums too: -1 becomes
  // 86399999, which is 23:59:59.99.
  const int64_t ms = ((dayBase_ + now_) % 86400000 + 86400000) % 86400000;
  host::TimeOfDay t;
  t.hour = static_cast<uint16_t>(ms / 3600000);
  t.minute = static_cast<uint16_t>(ms / 60000 % 60);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint16_t>(ms / 10 % 100);
  return t;
}

// Stays as set; the clock passing midnight does not change it.
host::CalendarDate FakeHost::Today() { return date_; }

uint16_t FakeHost::Ticks() {
  // The PC timer rate of about 18.2 ticks a second, multiplied first to keep precision: 1000 ms
  // gives 18. It counts from the clock's start, so SetTime does not affect it.
  const int64_t ticks = now_ * 1193182 / 65536 / 1000;
  return static_cast<uint16_t>(ticks & 0xFFFF);
}

void FakeHost::Delay(uint32_t milliseconds) {
  delays.push_back(milliseconds);
  Advance(milliseconds);
}

bool FakeHost::KeyPressed() {
  // Lets a loop that only polls the keyboard still receive line bytes, though polling does not
  // move the clock.
  DeliverDueLineBytes();
  return !keys_.empty() && keys_.front().at <= now_;
}

uint8_t FakeHost::ReadKey() {
  if (keys_.empty()) throw FakeHostStarved("the code waits for a key the script never types");
  // Jumps straight to the moment the key is typed, delivering line bytes due by then.
  if (keys_.front().at > now_) Advance(keys_.front().at - now_);
  const uint8_t code = keys_.front().code;
  keys_.pop_front();
  if (onReadKey) onReadKey(code);
  return code;
}

int64_t FakeHost::NextEventAfterNow() const {
  int64_t next = std::numeric_limits<int64_t>::max();
  if (!keys_.empty()) next = std::min(next, keys_.front().at);
  // Bytes on a line that is not receiving cannot wake a wait, so they are left out.
  if (!line.incoming.empty() && line.receiving) next = std::min(next, line.incoming.front().at);
  return next;
}

void FakeHost::WaitForInput(uint32_t timeoutMilliseconds) {
  DeliverDueLineBytes();
  if (KeyPressed()) return;
  // The wait ends at the earlier of deadline and next event: at 1000 with a time-out of 500, a key
  // due at 1200 advances 200, and with nothing queued the full 500 pass.
  const int64_t deadline = now_ + timeoutMilliseconds;
  const int64_t next = NextEventAfterNow();
  // Something already delivered to the ring wakes the wait at once; the
  // caller checks the ring itself, so just let a little time pass.
  Advance(std::max<int64_t>(0, std::min(deadline, next) - now_));
}

void FakeHost::DeliverDueLineBytes() {
  while (line.receiving && line.onByte && !line.incoming.empty() &&
         line.incoming.front().at <= now_) {
    const uint8_t byte = line.incoming.front().byte;
    // Removed before the call, so a receiver that moves the clock or polls does not get the same
    // byte twice.
    line.incoming.pop_front();
    line.onByte(byte);
  }
}

host::OpenedLine FakeHost::OpenLine(int port) {
  // A string makes the result a failure, and `openedPort` keeps its former value.
  if (!openLineFailure.empty()) return openLineFailure;
  openedPort = port;
  // Whatever the port, the handle works on the one scripted line.
  return std::make_unique<FakeLineHandle>(line, *this);
}

bool FakeHost::RunCommandInterpreter() {
  ++shellRuns;
  return onShell ? onShell() : true;
}

std::string FakeHost::Row(int row) const { return Text(1, row, 80); }

std::string FakeHost::Text(int column, int row, int length) const {
  std::string text;
  for (int x = column; x < column + length; ++x)
    text.push_back(static_cast<char>(screen_.CellAt(x, row).character));
  return text;
}

}  // namespace testing_support
