// What the door decides about the files a BBS hands it and reads back,
// when the file system finds fault with them: a link another user made, a
// file of another user where the BBS writes, something that is no regular
// file, a file swapped for another between the read and the rewrite, and
// a drop file larger than anything a BBS writes.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "door/runtime/text_drop_files.h"
#include "door/validation/door_info_file.h"
#include "door/validation/hand_back_file.h"
#include "door/validation/moduser_file.h"
#include "shared/dos_text.h"
#include "support/fake_file_system.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;
using host::FileRefusal;
using testing_support::FakeFileSystem;

constexpr char kDoorInfo[] = "/board/SFDOORS.DAT";
constexpr char kDoorSys[] = "/bbs/DOOR.SYS";

// A door signed on, its files in memory: the fixture's door information
// file in the door's directory, an empty drop directory.
struct FakeBoard {
  FakeBoard() {
    fake.UseFiles(files);
    SignOn(door);
    door.session.DropPath = "/BBS\\";
    files.AddDirectory("/bbs");
    files.AddFile(kDoorInfo, ReadFileBytes(FixturePath("SFDOORS.DAT")));
  }

  std::optional<int> Read() {
    return ExitCodeOf(fake, [&] {
      door::FindDoorInfoFile(door);
      door::ReadDoorInfoFile(door);
    });
  }

  std::optional<int> Rewrite() {
    return ExitCodeOf(fake, [&] { door::RewriteDoorInfoFile(door, "20", 1800, nullptr); });
  }

  bool Shows(const std::string& line) const {
    for (int row = 1; row <= 23; ++row)
      if (fake.Row(row).find(line) != std::string::npos) return true;
    return false;
  }

  FakeFileSystem files;
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

class HandBackFilesTest : public ::testing::Test, protected FakeBoard {};

struct ReadCase {
  const char* what;
  bool doorSys;        // --doorsys: DOOR.SYS in the drop directory
  FileRefusal standing;
  bool special;        // a FIFO or a device
  std::optional<int> code;  // none: the door goes on
  const char* line;    // on the local screen; "" for none
};

const ReadCase kReadCases[] = {
    {"a link of another user in the door's directory", false, FileRefusal::kLinkOfAnotherUser,
     false, 5, "\xFE SFDOORS.DAT refused: a symbolic link made by another user"},
    {"a file of another user in the door's directory is read", false,
     FileRefusal::kOwnedByAnotherUser, false, std::nullopt, ""},
    {"a FIFO in the door's directory", false, FileRefusal::kNone, true, 255,
     "\xFE An error occurred reading SFDOORS.DAT!"},
    {"a link of another user in the drop directory", true, FileRefusal::kLinkOfAnotherUser, false,
     5, "\xFE DOOR.SYS refused: a symbolic link made by another user"},
    {"a file of another user in the drop directory", true, FileRefusal::kOwnedByAnotherUser,
     false, 5, "\xFE DOOR.SYS refused: owned by another user"},
    {"a FIFO in the drop directory", true, FileRefusal::kNone, true, 255,
     "\xFE An error occurred reading DOOR.SYS!"},
};

TEST(HandBackFiles, ReadingRefusesWhatTheRulesRefuse) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    FakeBoard board;
    board.door.options.doorSys = c.doorSys;
    const char* path = c.doorSys ? kDoorSys : kDoorInfo;
    if (c.special) {
      board.files.AddSpecialFile(path);
    } else {
      board.files.AddFile(path, "x\r\n");
      board.files.SetRefusal(path, c.standing);
    }
    EXPECT_EQ(board.Read(), c.code);
    if (*c.line != '\0') {
      EXPECT_TRUE(board.Shows(c.line));
    }
    if (c.code == 5) {
      const std::string trace = std::string("tmark: ") + (c.doorSys ? "DOOR.SYS" : "SFDOORS.DAT") + " refused, ";
      ASSERT_FALSE(board.fake.notices.empty());
      EXPECT_EQ(board.fake.notices.front().rfind(trace, 0), 0u) << board.fake.notices.front();
    }
  }
}

TEST_F(HandBackFilesTest, AFileSwappedInAfterTheReadIsNotRewritten) {
  ASSERT_EQ(Read(), std::nullopt);
  // Another file under the name while the door waited for the lock.
  files.AddFile(kDoorInfo, "another file\r\n");
  EXPECT_EQ(Rewrite(), 5);
  EXPECT_EQ(files.Contents(kDoorInfo), "another file\r\n");
  EXPECT_TRUE(Shows("\xFE SFDOORS.DAT refused: replaced by another file since it was read"));
  EXPECT_EQ(files.Replacements(kDoorInfo), 0);
}

TEST_F(HandBackFilesTest, TheFileReadIsRewritten) {
  ASSERT_EQ(Read(), std::nullopt);
  EXPECT_EQ(Rewrite(), std::nullopt);
  EXPECT_EQ(files.Replacements(kDoorInfo), 1);
}

TEST_F(HandBackFilesTest, ModuserRefusesALinkAndAFileOfAnotherUser) {
  for (const FileRefusal standing : {FileRefusal::kLinkOfAnotherUser, FileRefusal::kOwnedByAnotherUser}) {
    SCOPED_TRACE(door::RefusalReason(standing));
    files.AddFile("/bbs/MODUSER.DAT", "victim\n");
    files.SetRefusal("/bbs/MODUSER.DAT", standing);
    EXPECT_EQ(ExitCodeOf(fake, [&] { door::WriteModuserFile(door, "20", 30); }), 5);
    EXPECT_EQ(files.Contents("/bbs/MODUSER.DAT"), "victim\n");
    EXPECT_TRUE(Shows(std::string("\xFE MODUSER.DAT refused: ") + door::RefusalReason(standing)));
  }
}

TEST_F(HandBackFilesTest, ADropFileThatIsNoRegularFileIsNotFound) {
  files.AddSpecialFile(kDoorSys);
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::ReadDoorSys(door); }), 0);
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_NE(fake.notices.back().find("DOOR.SYS not found!"), std::string::npos) << fake.notices.back();
}

TEST_F(HandBackFilesTest, WhatLiesBeyondTheReadLimitIsAbsent) {
  // Line 9 runs up to the limit: line 10, the caller's name, lies past it.
  std::string bytes = DosLines({"COM1:", "38400", "", "1", "", "", "", ""});
  bytes += std::string(shared::kTextFileReadLimit - bytes.size(), ' ') + "\r\nJANE ROE\r\n";
  files.AddFile(kDoorSys, bytes);
  door::ReadDoorSys(door);
  EXPECT_EQ(door.session.CallerName, "");

  files.AddFile(kDoorSys, DosLines({"COM1:", "38400", "", "1", "", "", "", "", "", "JANE ROE"}) +
                              std::string(shared::kTextFileReadLimit, '\0'));
  door::ReadDoorSys(door);
  EXPECT_EQ(door.session.CallerName, "JANE ROE");
}

}  // namespace
