// A write that fails part-way (a full disk) under the door's file work:
// the file size limit of the process stands in for the disk, so a write
// that crosses it is cut short and the next one fails. Whatever fails, the
// file left in place holds no half-written record or line.

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/validation/door_info_file.h"
#include "door/validation/validation_log.h"
#include "host/program_exit.h"
#include "shared/phone_database.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// Lowers the file size limit for the scope, with SIGXFSZ ignored so that
// crossing it is an error code (EFBIG) and not the end of the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

int ExitCodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const host::ProgramExit& end) {
    return end.code;
  }
  return -1;
}

class WriteFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { SignOn(door); }
  ScratchBoard board;
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

TEST_F(WriteFailureTest, LogLineCutShortIsTakenBack) {
  const std::string old = std::string(4090, 'x') + "\r\n";
  board.Write("TMARK.LOG", old);
  {
    FileSizeLimit limit(old.size() + 6);  // the line's first six bytes fit
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::LogValidated(door, "20"); }), host::kDosWriteError);
  }
  EXPECT_EQ(board.Read("TMARK.LOG"), old);
  // The log still works afterwards: the next line follows the old ones.
  door::LogNotValidated(door);
  EXPECT_EQ(board.Read("TMARK.LOG"), old + "\xFE 03-07-96 JOHN DOE Validated=No \r\n");
}

TEST_F(WriteFailureTest, PhoneRecordCutShortIsTakenBack) {
  // No free slot: the editor's store appends as the door does.
  const std::string old = PhoneFile({"555-111-2222", "555-123-4567"});
  for (const bool door : {true, false}) {
    SCOPED_TRACE(door ? "door append" : "editor store");
    board.Write("PHONE.DAT", old);
    {
      FileSizeLimit limit(old.size() + 5);
      shared::PhoneDatabase database;
      ASSERT_EQ(database.Open(door ? shared::PhoneDatabaseMode::kDoor
                                   : shared::PhoneDatabaseMode::kEditor),
                host::kDosOk);
      EXPECT_EQ(ExitCodeOf(fake, [&] {
                  if (door) {
                    database.AppendIfAbsent("555-246-8100");
                  } else {
                    database.StorePhoneNumber("555-246-8100");
                  }
                }),
                host::kDosWriteError);
    }
    EXPECT_EQ(board.Read("PHONE.DAT"), old);
  }
}

TEST_F(WriteFailureTest, DoorInfoRewriteCutShortLeavesTheOldFile) {
  const std::string old = ReadBytes(FixturePath("SFDOORS.DAT"));
  board.Write("SFDOORS.DAT", old);
  door::FindDoorInfoFile(door);
  door::ReadDoorInfoFile(door);
  {
    FileSizeLimit limit(100);  // the new file stops after its first lines
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::RewriteDoorInfoFile(door, "20", 1800, nullptr); }),
              host::kDosWriteError);
  }
  EXPECT_EQ(board.Read("SFDOORS.DAT"), old);
  EXPECT_EQ(board.Entries(), std::vector<std::string>{"SFDOORS.DAT"});
}

}  // namespace
