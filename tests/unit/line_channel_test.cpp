// The stall watch of a line's thread on its own clock: output that finds
// no room for a minute ends the line; a caller who keeps taking it, however
// slowly, keeps it.

#include "host/line_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "unit/line_test_support.h"

namespace {

using namespace line_test;
using host::LineChannel;

// Monotonic milliseconds that move only when the test says; counts the
// thread's readings so a test can wait until the thread has looked.
class FakeClock {
 public:
  std::function<int64_t()> Reader() {
    return [this] {
      ++reads_;
      return now_.load();
    };
  }
  void Advance(int64_t milliseconds) { now_ += milliseconds; }
  // Waits until the thread has finished a pass of its loop that read the
  // clock as it is now (three readings: a pass reads it twice).
  bool AwaitLooks() {
    const int seen = reads_.load();
    return Eventually([&] { return reads_.load() >= seen + 3; });
  }

 private:
  std::atomic<int64_t> now_{1000000};
  std::atomic<int> reads_{0};
};

class LineStallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LineChannel::Options options;
    options.readFd = options.writeFd = pair.door();
    options.style = host::WriteStyle::kSocket;
    options.clock = clock.Reader();
    channel = std::make_unique<LineChannel>(options, received.Wake());
    ASSERT_TRUE(channel->Start([](const uint8_t*, size_t) {}));
  }
  // More than the socket holds: the rest waits in the backlog.
  void Fill() {
    const std::string block(1 << 20, 's');
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(channel->Send(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    ASSERT_TRUE(channel->Backlogged());
    ASSERT_TRUE(clock.AwaitLooks());  // the watch has begun
  }

  SocketPair pair;
  FakeClock clock;
  Received received;
  std::unique_ptr<LineChannel> channel;
};

TEST_F(LineStallTest, OutputWithoutRoomForAMinuteEndsTheLine) {
  Fill();
  clock.Advance(LineChannel::kStallLimitMilliseconds - 1000);
  ASSERT_TRUE(clock.AwaitLooks());
  EXPECT_FALSE(channel->Gone());

  const int wakes = received.Wakes();
  clock.Advance(1000);
  EXPECT_TRUE(received.AwaitWakeAfter(wakes));
  EXPECT_TRUE(channel->Gone());
  EXPECT_FALSE(channel->Backlogged());  // nothing more waits for a caller who has gone
  EXPECT_FALSE(channel->Send(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(LineStallTest, ACallerWhoTakesSomethingRestartsTheMinute) {
  Fill();
  clock.Advance(LineChannel::kStallLimitMilliseconds - 1000);
  ASSERT_TRUE(clock.AwaitLooks());
  // The caller reads a little: the kernel takes more of the backlog. The
  // thread sees it at once or at its next look, a second on.
  ReadPeer(pair.peer(), 512 << 10);
  clock.Advance(1000);
  ASSERT_TRUE(clock.AwaitLooks());
  clock.Advance(LineChannel::kStallLimitMilliseconds - 2000);
  ASSERT_TRUE(clock.AwaitLooks());
  EXPECT_FALSE(channel->Gone());
  EXPECT_TRUE(channel->Backlogged());

  clock.Advance(2000);
  EXPECT_TRUE(Eventually([&] { return channel->Gone(); }));
}

}  // namespace
