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

class LineStallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LineChannel::Options options;
    options.readFd = options.writeFd = pair.door();
    options.style = host::WriteStyle::kSocket;
    options.clock = [this] { return now.load(); };
    channel = std::make_unique<LineChannel>(options, received.Wake());
    ASSERT_TRUE(channel->Start([](const uint8_t*, size_t) {}));
  }
  // Moves the line's clock on; returns once its thread has looked at it.
  void Advance(int64_t milliseconds) {
    now += milliseconds;
    channel->ClockMoved();
  }
  // More than the socket holds: the rest waits in the backlog.
  void Fill() {
    const std::string block(1 << 20, 's');
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(channel->Send(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    ASSERT_TRUE(channel->Backlogged());
    Advance(0);  // the watch has begun
  }

  SocketPair pair;
  std::atomic<int64_t> now{1000000};  // monotonic milliseconds, moved only by Advance
  Received received;
  std::unique_ptr<LineChannel> channel;
};

TEST_F(LineStallTest, OutputWithoutRoomForAMinuteEndsTheLine) {
  Fill();
  Advance(LineChannel::kStallLimitMilliseconds - 1000);
  EXPECT_FALSE(channel->Gone());

  const int wakes = received.Wakes();
  Advance(1000);
  EXPECT_TRUE(channel->Gone());
  EXPECT_GT(received.Wakes(), wakes);  // a door waiting for room is told
  EXPECT_FALSE(channel->Backlogged());  // nothing more waits for a caller who has gone
  EXPECT_FALSE(channel->Send(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(LineStallTest, ACallerWhoTakesSomethingRestartsTheMinute) {
  Fill();
  Advance(LineChannel::kStallLimitMilliseconds - 1000);
  // The caller reads a little: the kernel takes more of the backlog. The
  // thread sees it at once or at its next look, a second on.
  ReadPeer(pair.peer(), 512 << 10);
  Advance(1000);
  Advance(LineChannel::kStallLimitMilliseconds - 2000);
  EXPECT_FALSE(channel->Gone());
  EXPECT_TRUE(channel->Backlogged());

  Advance(2000);
  EXPECT_TRUE(channel->Gone());
}

}  // namespace
