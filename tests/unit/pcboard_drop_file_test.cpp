// PCBOARD.SYS and USERS: the fixed-layout records, the six errors, and the
// order in which they are found.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "door/runtime/door_context.h"
#include "door/runtime/pcboard_drop_file.h"
#include "support/drop_file_test_support.h"
#include "support/exit_code.h"
#include "support/fake_host.h"

namespace {

using testing_support::Caller;
using testing_support::Changed;
using testing_support::CopyDropFixture;
using testing_support::DropErrorLine;
using testing_support::FixtureBytes;
using testing_support::SessionCaller;

// What the session holds as constructed, before any field is filled. The error tests expect
// exactly this, so a failed read must store nothing, not even the fields of a PCBOARD.SYS that was
// read without trouble before USERS failed.
const Caller kUntouched{"", 0, 0, 0, 60, true};

// A PCBOARD.SYS record: the telnet fixture with some fields replaced.
struct CallRecord {
  // Offsets passed to Put count from zero in these bytes. Fields that a case does not replace keep
  // the fixture's values.
  std::string bytes = FixtureBytes("pcboard_telnet/PCBOARD.SYS");

  // Overwrites as many bytes as the text has, so the fields behind it stay in place. Nothing is
  // padded: a text shorter than its field leaves the old tail, and a longer one runs into the next
  // field. Returning the record itself lets calls be chained.
  CallRecord& Put(size_t offset, const std::string& text) {
    bytes.replace(offset, text.size(), text);
    return *this;
  }
  // Needs exactly five characters, hence the blanks in the cases: "9600" alone would turn the
  // fixture's "Telne" into "9600e", and a sixth character would land in the user record number at
  // offset 23.
  CallRecord& Rate(const std::string& fiveCharacters) { return Put(18, fiveCharacters); }
  CallRecord& UserRecord(int16_t number) { return Put(23, Int16(number)); }
  // Pads with blanks to 25 bytes, which ends right before the minutes at 84 + 25 = 109. A name
  // longer than 25 would make the unsigned subtraction wrap and the string constructor throw.
  CallRecord& Name(const std::string& name) { return Put(84, name + std::string(25 - name.size(), ' ')); }
  CallRecord& Minutes(int16_t minutes) { return Put(109, Int16(minutes)); }
  CallRecord& Graphics(char mode) { return Put(11, std::string(1, mode)); }
  CallRecord& Port(char digit) { return Put(125, std::string(1, digit)); }

  static std::string Int16(int16_t value) {
    // Low byte first. Going through the unsigned type keeps the shift free of sign extension: -5
    // becomes 0xFFFB and is written as FB FF.
    const auto bits = static_cast<uint16_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
  }
};

// USERS with one 400-byte record per level.
std::string Users(std::initializer_list<uint8_t> levels) {
  std::string users;
  for (uint8_t level : levels) {
    std::string record(400, '\0');
    // The name differs from the one in PCBOARD.SYS, so a reader that took the caller's name from
    // USERS would fail the comparisons.
    record.replace(0, 25, std::string("SOMEONE") + std::string(18, ' '));
    // Record n starts at (n - 1) * 400, so the level of record 2 is byte 400 + 107 = 507 of the
    // file.
    record[107] = static_cast<char>(level);
    users += record;
  }
  return users;
}

class PcboardTest : public ::testing::Test {
 protected:
  // Only the path is set here; the files are left to each test, because a missing one is itself a
  // case.
  void SetUp() override {
    door.session.DropPath = drop.DosPath();
  }

  void Place(const CallRecord& call, const std::string& users) {
    drop.Write("PCBOARD.SYS", call.bytes);
    drop.Write("USERS", users);
  }

  // Runs the reader: it returns, or ends with exit code 0 after `message`.
  void Expect(const std::optional<std::string>& message, const Caller& expected) {
    const std::optional<int> exitCode = ExitCodeOf(host, [&] { door::ReadPcboard(door); });
    if (message) {
      // ASSERT leaves only this helper, not the calling test. The count is asserted before front()
      // is used, which must not be called on an empty list.
      ASSERT_EQ(exitCode, 0);
      ASSERT_EQ(host.notices.size(), 1u);
      EXPECT_EQ(host.notices.front(), *message);
      EXPECT_EQ(host.beeps, 2);
      // The message holds the drop path and may be longer than the 80 columns of a row, so just
      // the part that fits on row 1 is compared.
      EXPECT_EQ(host.Row(1).substr(0, message->size()), message->substr(0, 80));
    } else {
      EXPECT_EQ(exitCode, std::nullopt);
      EXPECT_TRUE(host.notices.empty());
    }
    // Checked after an error exit as well, which is what proves that a failed read left the
    // session alone.
    EXPECT_EQ(SessionCaller(door), expected);
  }

  std::string Error(const char* lead, const char* text) {
    return DropErrorLine(lead, drop.DosPath(), text);
  }

  testing_support::FakeHost host;
  door::DoorContext door{host};
  testing_support::ScratchDirectory drop;
};

TEST_F(PcboardTest, TelnetCallFromTheRealFiles) {
  // Connect rate "Telne" is not a number: the session counts as local.
  CopyDropFixture(drop, "pcboard_telnet");
  Expect(std::nullopt, {"JOHN DOE", 0, 1, 20, 47, true});
}

// The reader must find both files whatever the case of their names, also on a file system that
// tells upper from lower case.
TEST_F(PcboardTest, LocalCallFromTheRealFilesInLowerCaseNames) {
  CopyDropFixture(drop, "pcboard_local");
  drop.Rename("PCBOARD.SYS", "pcboard.sys");
  drop.Rename("USERS", "users");
  Expect(std::nullopt, {"JOHN DOE", 0, 0, 20, 47, true});
}

// The text in what becomes the end of the test's name, so it must be unique in the suite and free
// of blanks and punctuation.
struct RecordCase {
  const char* what;
  CallRecord call;
  Caller expected;
};

// GoogleTest finds this by its name and argument type; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.what; }

// PcboardTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PcboardRecordTest : public PcboardTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(PcboardRecordTest, FillsTheFields) {
  // The three levels differ, so the expected level tells which record was read: the fixture's own
  // number leads to 20, the second one.
  Place(GetParam().call, Users({110, 20, 10}));
  Expect(std::nullopt, GetParam().expected);
}

const Caller kTelnetCaller{"JOHN DOE", 0, 1, 20, 47, true};

// Each case replaces one field and expects one changed value, or none. A rate may have blanks
// around it but not inside: "24 00" counts as no number, like "Local". The port is the character's
// distance from '0', so a blank gives 32 - 48 = -16. The rate padded with a NUL is built with an
// explicit length of 5, since a plain literal would end at the NUL and leave the fixture's fifth
// character in place.
INSTANTIATE_TEST_SUITE_P(
    Fields, PcboardRecordTest,
    ::testing::Values(
        RecordCase{"RateLocal", CallRecord().Rate("Local"), kTelnetCaller},
        RecordCase{"RateWithATrailingBlank", CallRecord().Rate("9600 "),
                   Changed(kTelnetCaller, [](Caller& c) { c.baud = 9600; })},
        RecordCase{"RateOfFiveDigits", CallRecord().Rate("14400"),
                   Changed(kTelnetCaller, [](Caller& c) { c.baud = 14400; })},
        RecordCase{"RateWithLeadingBlanks", CallRecord().Rate(" 2400"),
                   Changed(kTelnetCaller, [](Caller& c) { c.baud = 2400; })},
        RecordCase{"RateBlankInside", CallRecord().Rate("24 00"), kTelnetCaller},
        RecordCase{"Port2", CallRecord().Port('2'),
                   Changed(kTelnetCaller, [](Caller& c) { c.port = 2; })},
        RecordCase{"Port0", CallRecord().Port('0'),
                   Changed(kTelnetCaller, [](Caller& c) { c.port = 0; })},
        RecordCase{"PortBlankIsMinus16", CallRecord().Port(' '),
                   Changed(kTelnetCaller, [](Caller& c) { c.port = -16; })},
        RecordCase{"FirstUserRecord", CallRecord().UserRecord(1),
                   Changed(kTelnetCaller, [](Caller& c) { c.level = 110; })},
        RecordCase{"LastUserRecord", CallRecord().UserRecord(3),
                   Changed(kTelnetCaller, [](Caller& c) { c.level = 10; })},
        RecordCase{"NameOfBlanksIsEmpty", CallRecord().Name(""),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = ""; })},
        RecordCase{"NameFillingTheField", CallRecord().Name("BARTHOLOMEW Q. VANDERBILT"),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = "BARTHOLOMEW Q. VANDERBILT"; })},
        RecordCase{"NameWithLeadingBlanks", CallRecord().Name("  JO"),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = "JO"; })},
        // Some PCBoard writers pad with NULs instead of blanks.
        RecordCase{"NamePaddedWithNuls", CallRecord().Put(84, "Jane Doe" + std::string(17, '\0')),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = "Jane Doe"; })},
        RecordCase{"NamePaddedWithBlanksThenNuls",
                   CallRecord().Put(84, "Jane Doe   " + std::string(14, '\0')),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = "Jane Doe"; })},
        RecordCase{"NameOfNulsIsEmpty", CallRecord().Put(84, std::string(25, '\0')),
                   Changed(kTelnetCaller, [](Caller& c) { c.name = ""; })},
        RecordCase{"RatePaddedWithANul", CallRecord().Rate(std::string("9600\0", 5)),
                   Changed(kTelnetCaller, [](Caller& c) { c.baud = 9600; })},
        RecordCase{"NoGraphics", CallRecord().Graphics('N'),
                   Changed(kTelnetCaller, [](Caller& c) { c.ansi = false; })},
        RecordCase{"GraphicsInLowerCase", CallRecord().Graphics('y'),
                   Changed(kTelnetCaller, [](Caller& c) { c.ansi = false; })},
        RecordCase{"NegativeMinutes", CallRecord().Minutes(-5),
                   Changed(kTelnetCaller, [](Caller& c) { c.minutes = -5; })}),
    [](const auto& info) { return std::string(info.param.what); });

// Read as a signed byte, 250 would come out as 250 - 256 = -6.
TEST_F(PcboardTest, SecurityLevelIsAnUnsignedByte) {
  Place(CallRecord().UserRecord(2), Users({1, 250}));
  Expect(std::nullopt, Changed(kTelnetCaller, [](Caller& c) { c.level = 250; }));
}

TEST_F(PcboardTest, LongerPcboardSysReadsItsFirstRecord) {
  CallRecord call;
  call.bytes += std::string(128, 'X');
  Place(call, Users({110, 20}));
  Expect(std::nullopt, kTelnetCaller);
}

// --- Errors ---------------------------------------------------------------

constexpr char kNotFound[] = " ERROR: ";
// Used when a file was opened but the record wanted from it could not be read whole; the lead
// above is for a file that could not be opened.
constexpr char kReadLead[] = " ERROR reading from file: ";

TEST_F(PcboardTest, MissingPcboardSys) {
  drop.Write("USERS", Users({110, 20}));
  Expect(Error(kNotFound, "PCBOARD.SYS not found!"), kUntouched);
}

TEST_F(PcboardTest, MissingBothNamesPcboardSysFirst) {
  Expect(Error(kNotFound, "PCBOARD.SYS not found!"), kUntouched);
}

TEST_F(PcboardTest, MissingUsersIsReportedThoughPcboardSysIsFine) {
  drop.Write("PCBOARD.SYS", CallRecord().bytes);
  Expect(Error(kNotFound, "USERS not found!"), kUntouched);
}

TEST_F(PcboardTest, UsersThatCannotBeOpenedForWritingCountsAsMissing) {
  drop.Write("PCBOARD.SYS", CallRecord().bytes);
  // A directory of that name exists but cannot be opened for writing, whatever rights the test
  // runs with.
  std::filesystem::create_directory(drop.Path() / "USERS");
  Expect(Error(kNotFound, "USERS not found!"), kUntouched);
}

TEST_F(PcboardTest, ShortPcboardSysIsAReadError) {
  Place(CallRecord(), Users({110, 20}));
  // Replaces the good file that Place wrote; USERS stays valid, so the error can only come from
  // the short record.
  drop.Write("PCBOARD.SYS", CallRecord().bytes.substr(0, 127));
  Expect(Error(kReadLead, "PCBOARD.SYS!"), kUntouched);
}

struct UserRecordCase {
  const char* what;
  int16_t number;
  std::string users;
};

void PrintTo(const UserRecordCase& c, std::ostream* os) { *os << c.what; }

class PcboardUserRecordErrorTest : public PcboardTest,
                                   public ::testing::WithParamInterface<UserRecordCase> {};

TEST_P(PcboardUserRecordErrorTest, IsAReadErrorOfUsers) {
  Place(CallRecord().UserRecord(GetParam().number), GetParam().users);
  Expect(Error(kReadLead, "USERS!"), kUntouched);
}

// Record numbers start at 1, so 0 and -1 would point before the file. With three records the file
// ends at byte 1200, just where record 4 would start. In LastRecordCut, record 2 has 399 of its
// 400 bytes; its level at byte 507 is there, yet the read must fail because the record is not
// whole.
INSTANTIATE_TEST_SUITE_P(
    Records, PcboardUserRecordErrorTest,
    ::testing::Values(UserRecordCase{"RecordZero", 0, Users({110, 20, 10})},
                      UserRecordCase{"NegativeRecord", -1, Users({110, 20, 10})},
                      UserRecordCase{"OnePastTheEnd", 4, Users({110, 20, 10})},
                      UserRecordCase{"LastRecordCut", 2, Users({110, 20}).substr(0, 799)},
                      UserRecordCase{"EmptyUsers", 1, ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
