// The files a session touches, step by step, on the in-memory file system:
// each file once per step, read again only where the validation reads the
// configuration and the door information file afresh on purpose.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/runtime/door_start.h"
#include "door/validation/door_program.h"
#include "support/fake_file_system.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;
using testing_support::FakeFileSystem;
using testing_support::FileAccess;

// The accesses as "open NAME", "find NAME" and "replace NAME", the names
// without their directory.
std::vector<std::string> Steps(const FakeFileSystem& files) {
  std::vector<std::string> steps;
  for (const FileAccess& access : files.accesses) {
    const std::string name = access.path.substr(access.path.find_last_of('/') + 1);
    switch (access.kind) {
      case FileAccess::Kind::kOpen: steps.push_back("open " + name); break;
      case FileAccess::Kind::kFind: steps.push_back("find " + name); break;
      case FileAccess::Kind::kReplace: steps.push_back("replace " + name); break;
      case FileAccess::Kind::kChangeDirectory: steps.push_back("cd " + name); break;
      case FileAccess::Kind::kRemoveLeftovers: steps.push_back("clean " + name); break;
    }
  }
  return steps;
}

TEST(DoorFileAccess, StartUpOpensTheConfigurationAndTheDropFileOnceEach) {
  FakeFileSystem files;
  files.AddFile("/board/TMARK.CFG", DosLines({"SF", "/BBS", "THE BOARD", "JOHN SYSOP", "0", "20", "30"}));
  std::vector<std::string> sfdoors = {"1", "JOHN DOE", "x", "x", "0", "0", "45", "x", "x", "TRUE", "10"};
  while (sfdoors.size() < 23) sfdoors.push_back("x");
  sfdoors.push_back("0");
  files.AddFile("/bbs/sfdoors.dat", DosLines(sfdoors));
  files.MakeReadOnly("/bbs/sfdoors.dat");  // the BBS's, which the door only reads
  testing_support::FakeHost fake;
  fake.UseFiles(files);
  door::DoorContext door(fake);
  door::DoorStart(door, {"TMARK.CFG"});
  EXPECT_EQ(door.session.CallerName, "JOHN DOE");
  EXPECT_EQ(Steps(files), (std::vector<std::string>{"open TMARK.CFG", "open sfdoors.dat"}));
  for (const FileAccess& access : files.accesses) EXPECT_EQ(access.mode, host::OpenMode::kRead);
  door::DoorExitHandler(door);
}

TEST(DoorFileAccess, AValidatedCallerWithEveryDisplayFile) {
  FakeFileSystem files;
  for (const char* name : {"TMARK.CFG", "PHONE.DAT", "SFDOORS.DAT"})
    files.AddFile(std::string("/board/") + name, ReadFileBytes(FixturePath(name)));
  for (const char* name : {"Intro.Dat", "Rules.Dat", "Valid.Dat"})
    files.AddFile(std::string("/board/") + name, std::string(name) + "\r\n");
  testing_support::FakeHost fake;
  fake.UseFiles(files);
  door::ValidationContext door(fake);
  SignOn(door);
  // Intro, menu, the rules' wait, the agreement, the upgrade, Valid.Dat.
  fake.TypeKeys("\rb\ry\r\r");
  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), 0);

  EXPECT_EQ(Steps(files), (std::vector<std::string>{
                              // what an earlier run killed at a replacement left
                              "clean board",
                              "open Intro.Dat",
                              // the eligibility check
                              "find SFDOORS.DAT", "open SFDOORS.DAT", "open PHONE.DAT",
                              // the validation: the log opened for its line
                              // before the number is claimed, then the caller
                              // upgraded
                              "open Rules.Dat", "open TMARK.CFG", "find SFDOORS.DAT",
                              "open SFDOORS.DAT", "open PHONE.DAT", "open TMARK.LOG",
                              "replace SFDOORS.DAT", "open Valid.Dat"}));
  EXPECT_NE(files.Contents("/board/TMARK.LOG").find("Validated=Yes"), std::string::npos);
}

}  // namespace
