// The door's file work against a disk that fills part-way and files it may
// not write, on the in-memory file system: whatever fails, the file left in
// place holds no half-written record or line, and the door ends as it says.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "door/runtime/file_display.h"
#include "door/validation/door_info_file.h"
#include "door/validation/door_program.h"
#include "door/validation/validation.h"
#include "door/validation/validation_log.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"
#include "support/fake_file_system.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// Ends in a slash, so Put and Get can append a bare file name to it.
constexpr char kBoard[] = "/board/";

// Ties one in-memory board to one signed-on door. The members build top down and are destroyed
// bottom up, so the file system is there before the host and the door and outlasts both.
class WriteFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.UseFiles(files);
    SignOn(door);
  }
  void Put(const std::string& name, const std::string& bytes) { files.AddFile(kBoard + name, bytes); }
  std::string Get(const std::string& name) { return files.Contents(kBoard + name); }

  testing_support::FakeFileSystem files;
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

TEST_F(WriteFailureTest, LogLineCutShortIsTakenBack) {
  // These are 4092 bytes, and the six that still fit would bring the log to 4098. A cut-off piece
  // left behind would therefore show up as extra bytes after the old line.
  const std::string old = std::string(4090, 'x') + "\r\n";
  Put("TMARK.LOG", old);
  files.FillDiskAfter(6);  // the line's first six bytes fit
  // The failed write must end the program, and the code it ends with is the write error itself.
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::LogValidated(door, "20"); }), host::kDosWriteError);
  EXPECT_EQ(Get("TMARK.LOG"), old);
  // The log still works afterwards: the next line follows the old ones.
  files.FillDiskAfter(std::numeric_limits<int64_t>::max());
  // Lifting the limit and logging again shows that the new line starts right after the old CR LF,
  // with no remnant between them.
  door::LogNotValidated(door);
  EXPECT_EQ(Get("TMARK.LOG"), old + "\xFE 03-07-96 JOHN DOE Validated=No \r\n");
}

TEST_F(WriteFailureTest, PhoneRecordCutShortIsTakenBack) {
  // No free slot: the editor's store appends as the door does.
  const std::string old = PhoneRecords({"555-111-2222", "555-123-4567"});
  // Both ways of adding a number must undo a partial record, so the same disk failure is played
  // through each of them.
  for (const bool byDoor : {true, false}) {
    SCOPED_TRACE(byDoor ? "door append" : "editor store");
    // Writing the file afresh gives the second pass the same start, whatever the first pass did.
    Put("PHONE.DAT", old);
    // The number alone has twelve characters, so five bytes of room cut the record in the middle.
    files.FillDiskAfter(5);
    shared::PhoneDatabase database(files);
    ASSERT_EQ(database.Open(byDoor ? shared::PhoneDatabaseMode::kDoor : shared::PhoneDatabaseMode::kEditor),
              host::kDosOk);
    const host::Result<shared::PhoneWrite> written =
        byDoor ? database.AppendIfAbsent("555-246-8100") : database.StorePhoneNumber("555-246-8100");
    // Unlike the door's log and rewrite, the database hands the error back to its caller and does
    // not end the program.
    EXPECT_EQ(written.error(), host::kDosWriteError);
    EXPECT_EQ(Get("PHONE.DAT"), old);
  }
}

TEST_F(WriteFailureTest, DoorInfoRewriteCutShortLeavesTheOldFile) {
  const std::string old = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  Put("SFDOORS.DAT", old);
  // The rewrite works on the file that was found and read, so these two calls come first. The disk
  // limit is set after them and meets the rewrite alone.
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  files.FillDiskAfter(100);  // the new text stops after its first lines
  // Collects the line numbers given to the progress callback, whose count shows how far the
  // rewrite got before the disk was full.
  std::vector<int16_t> steps;
  EXPECT_EQ(ExitCodeOf(fake, [&] {
              door::RewriteDoorInfoFile(door, "20", 1800, [&](int16_t line) { steps.push_back(line); });
            }),
            host::kDosWriteError);
  EXPECT_EQ(Get("SFDOORS.DAT"), old);
  // Checks the whole directory, because a rewrite that goes through a second file must not leave
  // that file behind either.
  EXPECT_EQ(files.Entries("/board"), std::vector<std::string>{"SFDOORS.DAT"});
  EXPECT_LT(steps.size(), 39u);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_EQ(fake.notices.back(), "Fatal file error 101");
}

// The validation claims the caller's number before the upgrade: when the
// upgrade does not happen, the number goes back and nothing is logged, so
// the caller is not refused as "in use" on the next call. The log is opened
// before the claim, so it may be there, empty.
TEST(ClaimTakenBackTest, AnUpgradeThatDoesNotHappenGivesTheNumberBack) {
  const std::string doorInfo = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  const std::string phone = PhoneRecords({"000-000-0000", "555-111-2222"});
  struct Case {
    const char* what;
    std::function<void(testing_support::FakeFileSystem&, testing_support::WatchedHost&)> arrange;
    std::optional<int> exitCode;
  } cases[] = {
      {"read-only door information file",
       [](auto& f, auto&) { f.MakeReadOnly("/board/SFDOORS.DAT"); }, host::kDosAccessDenied},
      {"disk full during the rewrite",
       [&](auto& f, auto&) { f.FillDiskAfter(13 + 46 + 100); }, host::kDosWriteError},
      {"disk full at the log line", [&](auto& f, auto&) { f.FillDiskAfter(13 + 10); },
       host::kDosWriteError},
      {"read-only log",
       [](auto& f, auto&) {
         f.AddFile("/board/TMARK.LOG", "");
         f.MakeReadOnly("/board/TMARK.LOG");
       },
       host::kDosAccessDenied},
      {"no log, in a directory that takes no new files",
       [](auto& f, auto&) { f.MakeReadOnly("/board"); }, host::kDosAccessDenied},
      {"program ended while the log's lock was waited for",
       [](auto& f, auto& h) {
         f.AddFile("/board/TMARK.LOG", "");
         f.HoldLock("/board/TMARK.LOG");
         h.beforeEachDelay = [](uint32_t) { throw host::ProgramExit{0}; };
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::FakeFileSystem files;
    files.AddFile("/board/TMARK.CFG", ReadFileBytes(FixturePath("TMARK.CFG")));
    files.AddFile("/board/SFDOORS.DAT", doorInfo);
    files.AddFile("/board/PHONE.DAT", phone);
    testing_support::WatchedHost fake;
    fake.UseFiles(files);
    door::ValidationContext door{fake};
    SignOn(door);
    door::CheckEligibility(door);
    c.arrange(files, fake);
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::RunValidation(door); }), c.exitCode);
    EXPECT_EQ(files.Contents("/board/PHONE.DAT"), phone);
    EXPECT_EQ(files.Contents("/board/SFDOORS.DAT"), doorInfo);
    EXPECT_EQ(files.Contents("/board/TMARK.LOG"), "");
    EXPECT_FALSE(files.Locked("/board/PHONE.DAT"));
  }
}

// A file whose close reports an error (a write the file system had put
// off) ends the door with that error, wherever the door closes it.
TEST_F(WriteFailureTest, ACloseThatFailsIsAFatalFileError) {
  const std::string doorInfo = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  const std::string phone = PhoneRecords({"555-111-2222"});
  struct Case {
    const char* file;
    std::function<void(door::ValidationContext&)> work;
    std::string phoneAfter;
    bool upgraded = false;
  } cases[] = {
      {"PHONE.DAT", [](door::ValidationContext& d) { door::CheckEligibility(d); }, phone},
      // The database is closed once the whole validation is written: the
      // number, the log line and the upgrade are there before the close
      // fails.
      {"PHONE.DAT", [](door::ValidationContext& d) { door::RunValidation(d); },
       phone + PhoneRecord("555-246-8100"), true},
      {"SFDOORS.DAT",
       [](door::ValidationContext& d) {
         door::FindDoorInfoFile(d);
         door::ReadDoorInfoFile(d);
       },
       phone},
      {"Intro.Dat", [](door::ValidationContext& d) { door::DoorShowFile(d, *door::OpenDisplayFile(d, "Intro.Dat")); },
       phone},
  };
  for (const Case& c : cases) {
    testing_support::FakeFileSystem board;
    board.AddFile("/board/TMARK.CFG", ReadFileBytes(FixturePath("TMARK.CFG")));
    board.AddFile("/board/SFDOORS.DAT", doorInfo);
    board.AddFile("/board/PHONE.DAT", phone);
    board.AddFile("/board/Intro.Dat", "Welcome\r\n");
    board.FailCloses(std::string("/board/") + c.file);
    fake.UseFiles(board);
    door::ValidationContext fresh{fake};
    SignOn(fresh);
    EXPECT_EQ(ExitCodeOf(fake, [&] { c.work(fresh); }), host::kDosWriteError) << c.file;
    EXPECT_EQ(board.Contents("/board/SFDOORS.DAT") != doorInfo, c.upgraded) << c.file;
    EXPECT_EQ(board.Exists("/board/TMARK.LOG") &&
                  board.Contents("/board/TMARK.LOG").find("Validated=Yes") != std::string::npos,
              c.upgraded)
        << c.file;
    EXPECT_EQ(board.Contents("/board/PHONE.DAT"), c.phoneAfter) << c.file;
    fake.UseFiles(files);
  }
}

// The door's own files as another user's: what the door says and leaves.
TEST_F(WriteFailureTest, FilesTheDoorMayNotWriteOrRead) {
  const std::string doorInfo = ReadFileBytes(FixturePath("SFDOORS.DAT"));
  const std::string phone = PhoneRecords({"555-111-2222"});
  // Each row pairs a file permission with the door call that runs into it, and names the exit code
  // and the last notice the caller sees.
  struct Case {
    const char* setup;
    std::function<void(testing_support::FakeFileSystem&)> arrange;
    std::function<void(door::ValidationContext&)> work;
    int exitCode;
    const char* lastNotice;
  } cases[] = {
      {"read-only door information file at the rewrite",
       [](auto& f) { f.MakeReadOnly("/board/SFDOORS.DAT"); },
       [](door::ValidationContext& d) {
         door::FindDoorInfoFile(d);
         door::ReadDoorInfoFile(d);
         // No progress callback is passed here, and the rewrite must accept that.
         door::RewriteDoorInfoFile(d, "20", 1800, nullptr);
       },
       host::kDosAccessDenied, "Fatal file error 5"},
      {"door information file that may not be read",
       [](auto& f) { f.DenyAccess("/board/SFDOORS.DAT"); },
       [](door::ValidationContext& d) {
         door::FindDoorInfoFile(d);
         door::ReadDoorInfoFile(d);
       },
       255, "\xFE Halting!!!"},
      {"read-only log", [](auto& f) { f.MakeReadOnly("/board/TMARK.LOG"); },
       [](door::ValidationContext& d) { door::LogValidated(d, "20"); }, host::kDosAccessDenied, "Fatal file error 5"},
      {"read-only phone database at the look-up",
       [](auto& f) { f.MakeReadOnly("/board/PHONE.DAT"); }, [](door::ValidationContext& d) { door::CheckEligibility(d); }, 255,
       "\xFE Halting!!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    testing_support::FakeFileSystem board;
    board.AddFile("/board/SFDOORS.DAT", doorInfo);
    board.AddFile("/board/PHONE.DAT", phone);
    board.AddFile("/board/TMARK.LOG", "");
    c.arrange(board);
    // The host belongs to the fixture and serves each row in turn, so it is pointed at this row's
    // board before the new door is built on it.
    fake.UseFiles(board);
    // Without this, a notice left by the row before could pass for this row's last one.
    fake.notices.clear();
    door::ValidationContext fresh{fake};
    SignOn(fresh);
    EXPECT_EQ(ExitCodeOf(fake, [&] { c.work(fresh); }), c.exitCode);
    ASSERT_FALSE(fake.notices.empty());
    EXPECT_EQ(fake.notices.back(), c.lastNotice);
    // The three files are compared in each row, so a failure on one of them must not touch the
    // others.
    EXPECT_EQ(board.Contents("/board/SFDOORS.DAT"), doorInfo);
    EXPECT_EQ(board.Contents("/board/PHONE.DAT"), phone);
    EXPECT_EQ(board.Contents("/board/TMARK.LOG"), "");
    // The board goes away at the end of this pass while the host lives on, so the host gets the
    // fixture's own files back.
    fake.UseFiles(files);
  }
}

}  // namespace
