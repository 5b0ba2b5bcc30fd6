// Every end the runtime decides carries its why, which the main gives the
// sysop as one console line: on a door without a screen, the only trace of
// why the call ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/door_input.h"
#include "door/runtime/ansi_detection.h"
#include "door/runtime/charset_probe.h"
#include "door/runtime/local_keys.h"
#include "unit/door_runtime_fixture.h"

namespace {

// One way for a call to end. arrange sets up the cause and may be null, work runs until the
// runtime ends it, and notice is the exact line expected.
struct EndCase {
  const char* what;
  std::function<void(door_test::DoorRuntimeTest&, door::DoorContext&, testing_support::WatchedHost&)>
      arrange;
  std::function<void(door::DoorContext&)> work;
  const char* notice;
};

// gtest finds this overload by argument type and uses it in messages; without it a case would
// print as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class HeadlessTrace : public door_test::DoorRuntimeTest,
                      public ::testing::WithParamInterface<EndCase> {
 public:
  // Public because the arrange lambdas are not members. They receive the base class and cast down
  // to reach this.
  void Remote() { GoRemote(38400); }
};

TEST_P(HeadlessTrace, TheEndLeavesOneLine) {
  const EndCase& c = GetParam();
  fake.headless = true;
  if (c.arrange) c.arrange(*this, door, fake);
  // Each of these ends leaves with exit code 0, so the notice is what tells them apart.
  ASSERT_EQ(ExitCodeOf(fake, [&] { c.work(door); }), 0);
  // Counts exact matches: the line must be neither missing nor given twice, while other notices
  // may stand beside it.
  EXPECT_EQ(std::count(fake.notices.begin(), fake.notices.end(), c.notice), 1)
      << ::testing::PrintToString(fake.notices);
}

void ReadKey(door::DoorContext& door) { door::DoorReadKey(door); }

// The what text also becomes the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ends, HeadlessTrace,
    ::testing::Values(
        EndCase{"IdleTimeOut", nullptr, ReadKey, "tmark: idle time-out: no key for three minutes"},
        EndCase{"TimeUsedUp",
                [](auto&, door::DoorContext& door, auto&) { door.session.TimeLimit = 0; },
                ReadKey, "tmark: the caller's time is used up"},
        EndCase{"CarrierLostAtAKey",
                [](auto& test, door::DoorContext&, auto& fake) {
                  // The cast holds because TEST_P derives every test class from HeadlessTrace.
                  static_cast<HeadlessTrace&>(test).Remote();
                  fake.line.carrier = false;
                },
                ReadKey, "tmark: carrier lost"},
        EndCase{"CarrierLostAtTheAnsiProbe",
                [](auto& test, door::DoorContext&, auto& fake) {
                  static_cast<HeadlessTrace&>(test).Remote();
                  fake.line.carrier = false;
                },
                [](door::DoorContext& door) { door::DoorDetectAnsi(door); },
                "tmark: carrier lost"},
        EndCase{"CarrierLostAtTheCharsetProbe",
                [](auto& test, door::DoorContext&, auto& fake) {
                  static_cast<HeadlessTrace&>(test).Remote();
                  fake.line.carrier = false;
                },
                [](door::DoorContext& door) { door::DoorDetectUtf8(door); },
                "tmark: carrier lost"},
        EndCase{"SysopF9",
                [](auto&, door::DoorContext&, auto& fake) { fake.TypeScan(door::kScanF9); },
                ReadKey, "tmark: the sysop pressed F9"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
