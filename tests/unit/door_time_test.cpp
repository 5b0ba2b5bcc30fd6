/*
 * Checks how the door counts a caller's time: whole minutes since the start time kept in the
 * session, and what is left of the time limit. Each test sets the start through the fixture, puts
 * the fake host's clock at a chosen time and asks the door, so no real time passes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "door/runtime/door_context.h"
#include "door/runtime/door_time.h"
#include "support/fake_host.h"

namespace {


struct ClockCase {
  uint16_t startHour, startMinute, startSecond;
  uint16_t hour, minute, second;
  int16_t minutesOn;
};

class DoorTimeTest : public ::testing::Test {
 protected:
  void StartAt(uint16_t hour, uint16_t minute, uint16_t second) {
    door.session.StartHour = hour;
    door.session.StartMinute = minute;
    door.session.StartSecond = second;
  }
  testing_support::FakeHost fake;
  door::DoorContext door{fake};
};

TEST_F(DoorTimeTest, WholeMinutesSinceTheStartAcrossOneMidnight) {
  // A clock time earlier than the start belongs to the next day: from 23:59:30 to 23:59:29 is
  // 86399 seconds, which gives 1439 whole minutes.
  const std::vector<ClockCase> cases = {
      {23, 59, 30, 23, 59, 30, 0},  {23, 59, 30, 23, 59, 59, 0}, {23, 59, 30, 0, 0, 0, 0},
      {23, 59, 30, 0, 0, 29, 0},    {23, 59, 30, 0, 0, 30, 1},   {23, 59, 30, 1, 0, 30, 61},
      {23, 59, 30, 23, 59, 29, 1439}, {10, 0, 0, 10, 59, 59, 59}, {10, 0, 0, 12, 5, 0, 125},
      {0, 0, 0, 23, 59, 59, 1439},
  };
  for (const ClockCase& c : cases) {
    StartAt(c.startHour, c.startMinute, c.startSecond);
    fake.SetTime(c.hour, c.minute, c.second);
    EXPECT_EQ(door::MinutesOn(door), c.minutesOn)
        << c.startHour << ":" << c.startMinute << ":" << c.startSecond << " to " << c.hour << ":"
        << c.minute << ":" << c.second;
  }
}

TEST_F(DoorTimeTest, HundredthsDoNotCount) {
  StartAt(8, 0, 0);
  fake.SetTime(8, 0, 0);
  // 59990 milliseconds are 59.99 seconds, still minute 0; the further 10 complete the minute.
  fake.Advance(59990);
  EXPECT_EQ(door::MinutesOn(door), 0);
  fake.Advance(10);
  EXPECT_EQ(door::MinutesOn(door), 1);
}

TEST_F(DoorTimeTest, MinutesLeftIsTheLimitLessTheMinutesOnAndMayGoNegative) {
  StartAt(9, 0, 0);
  fake.SetTime(9, 10, 0);
  door.session.TimeLimit = 60;
  EXPECT_EQ(door::MinutesLeft(door), 50);
  door.session.TimeLimit = 5;
  EXPECT_EQ(door::MinutesLeft(door), -5);
}

}  // namespace
