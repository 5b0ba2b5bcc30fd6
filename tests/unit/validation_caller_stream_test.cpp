// The caller's whole byte stream of each kind of session, on the fake host,
// compared byte for byte with its record in tests/fixtures/streams/. The
// sessions the real door also runs end to end replay the same records (the
// board, the caller and the keys are the same); the idle time-out and the
// time used up are recorded here alone, on the virtual clock.
//
// With TOLLMARK_RECORD_STREAMS=1 the test writes its stream as the new
// record instead (see tests/fixtures/streams/README.md).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "door/runtime/door_start.h"
#include "door/runtime/serial_port.h"
#include "door/validation/door_program.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// The caller of the end-to-end sessions: JANE REMOTE on COM1 at 38400.
constexpr int32_t kBaudRate = 38400;
const char kCaller[] = "JANE REMOTE";

std::string StreamPath(const std::string& name) {
  return std::string(TOLLMARK_FIXTURES) + "/streams/" + name + ".bin";
}

bool Recording() {
  const char* record = std::getenv("TOLLMARK_RECORD_STREAMS");
  return record != nullptr && std::string(record) == "1";
}

// The stream made readable in a failure, as golden_streams.py shows it:
// control characters by name, other bytes outside ASCII in hexadecimal.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    const char* name = c == 7 ? "BEL" : c == 8 ? "BS" : c == 9 ? "TAB" : c == 10 ? "LF" : c == 12 ? "FF"
                     : c == 13 ? "CR" : c == 27 ? "ESC" : nullptr;
    if (name != nullptr) {
      shown += std::string("<") + name + ">";
    } else if (c >= 32 && c < 127 && c != '<') {
      shown += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "<%02Xh>", c);
      shown += code;
    }
  }
  return shown;
}

// Compares a stream with its record (or records it); a failure names the
// first byte that differs and shows the bytes around it.
void ExpectRecordedStream(const std::string& name, const std::string& sent) {
  if (Recording()) {
    WriteFileBytes(StreamPath(name), sent);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(StreamPath(name))) << "no record " << StreamPath(name);
  const std::string recorded = ReadFileBytes(StreamPath(name));
  if (sent == recorded) return;
  size_t at = 0;
  while (at < sent.size() && at < recorded.size() && sent[at] == recorded[at]) ++at;
  const size_t from = at > 60 ? at - 60 : 0;
  ADD_FAILURE() << "the caller's stream differs from the record " << name << " at byte " << at << " ("
                << sent.size() << " bytes sent, " << recorded.size() << " recorded)\n  before:   ..."
                << Visible(sent.substr(from, at - from)) << "\n  sent:     " << Visible(sent.substr(at, 60))
                << "...\n  recorded: " << Visible(recorded.substr(at, 60)) << "...";
}

struct StreamCase {
  const char* record;                              // the file name in tests/fixtures/streams
  std::function<void(const ScratchDirectory&)> board;  // after the stock board
  bool ansi;                                       // AnsiMode from the drop file
  std::vector<std::pair<std::string, int64_t>> keys;  // what the caller types, and when
  int exitCode;
  int16_t timeLimit = 60;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.record; }

class ValidationCallerStreamTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  ScratchDirectory board{ScratchDirectory::kAsCurrent};
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

TEST_P(ValidationCallerStreamTest, SendsTheRecordedStream) {
  const StreamCase& c = GetParam();
  StockBoard(board);
  if (c.board) c.board(board);
  SignOn(door, kBaudRate, kCaller);
  door.session.AnsiMode = c.ansi;
  door.session.TimeLimit = c.timeLimit;
  door.runtime.ExitHandlerInstalled = true;
  // A modem that hangs up when DTR drops: what the door sends after that
  // never reaches the caller.
  size_t hungUpAt = std::string::npos;
  fake.line.onDtr = [&hungUpAt](testing_support::FakeLine& line, bool on) {
    if (on || !line.carrier) return;
    line.carrier = false;
    hungUpAt = line.sent.size();
  };
  for (const auto& [bytes, at] : c.keys) fake.line.Arrive(bytes, at);

  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), c.exitCode);
  door::DoorExitHandler(door);

  ExpectRecordedStream(c.record, fake.line.sent.substr(0, hungUpAt));
}

void NumberInDatabase(const ScratchDirectory& board) {
  board.Write("PHONE.DAT", PhoneRecords({"000-000-0000", "555-246-8100"}));
}

void EveryDisplayFile(const ScratchDirectory& board) {
  for (const char* name : {"Intro.Dat", "Rules.Dat", "Valid.Dat"}) CopyFixture(board, name);
}

// A key the menu ignores, every 50 seconds: never idle long enough for the
// idle time-out.
std::vector<std::pair<std::string, int64_t>> KeysEvery50Seconds(int count) {
  std::vector<std::pair<std::string, int64_t>> keys;
  for (int i = 1; i <= count; ++i) keys.emplace_back("x", i * 50000);
  return keys;
}

const StreamCase kCases[] = {
    {"quit_at_the_menu", nullptr, true, {{"x\rq", 0}}, 0},
    {"number_in_use", NumberInDatabase, true, {{"\r", 0}, {"\r", 5000}}, 0},
    {"validated_with_every_display_file", EveryDisplayFile, true,
     {{"\r", 0}, {"b", 1000}, {"\r", 30000}, {"\r\x1bz", 31000}, {"y", 32000}, {"\r", 40000},
      {"\r", 41000}},
     0},
    {"validated_without_display_files", nullptr, true, {{"B", 0}, {"\r", 5000}}, 0},
    {"rules_refused", [](const ScratchDirectory& board) { CopyFixture(board, "Rules.Dat"); }, true,
     {{"b", 0}, {"\r", 30000}, {"n", 31000}, {"\r", 32000}}, 0},
    {"ansi_found_by_the_second_probe", nullptr, false,
     {{"\x1b[1;1R", 500}, {"\x1b[1;1R", 2500}, {"q", 20000}}, 0},
    {"no_ansi_terminal", nullptr, false, {{"x", 30000}}, 255},
    {"phone_database_missing",
     [](const ScratchDirectory& board) { std::filesystem::remove(board.Path() / "PHONE.DAT"); }, true, {}, 255},
    // Nothing typed at the menu: three idle minutes end the call.
    {"idle_time_out", nullptr, true, {}, 0},
    // Keys keep the caller from idling until the three minutes are used up.
    {"time_used_up", nullptr, true, KeysEvery50Seconds(4), 0, 3},
};

INSTANTIATE_TEST_SUITE_P(Sessions, ValidationCallerStreamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.record; });

}  // namespace
