// The drop files of today's Linux BBSes through the door's readers: the
// caller, and the record number and node the sysop's tools are given.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bbs_fixtures.h"
#include "door/runtime/door_context.h"
#include "door/runtime/text_drop_files.h"
#include "support/drop_file_test_support.h"
#include "support/exit_code.h"
#include "support/fake_host.h"

namespace {

using testing_support::Caller;
using testing_support::SessionCaller;

struct BbsDropCase {
  const char* fixture;  // under tests/fixtures/bbs
  void (*reader)(door::DoorContext&);
  Caller caller;
  const char* userNumber;
  const char* node;
};

void PrintTo(const BbsDropCase& c, std::ostream* os) { *os << c.fixture; }

class BbsDropFiles : public ::testing::TestWithParam<BbsDropCase> {
 protected:
  testing_support::FakeHost host;
  door::DoorContext door{host};
  testing_support::ScratchDirectory drop;
};

TEST_P(BbsDropFiles, ReadAsTheBbsWroteThem) {
  const BbsDropCase& c = GetParam();
  // Under the name the BBS gives it: the readers match names in any case.
  drop.Write(std::filesystem::path(c.fixture).filename(), bbs_testing::BbsFixture(c.fixture));
  door.session.DropPath = drop.DosPath();
  EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { c.reader(door); }), std::nullopt)
      << (host.notices.empty() ? "" : host.notices.front());
  EXPECT_EQ(SessionCaller(door), c.caller);
  EXPECT_EQ(door.session.UserNumber, c.userNumber);
  EXPECT_EQ(door.session.Node, c.node);
}

const Caller kOsprey{"Osprey", 38400, 1, 10, 60, true};
const Caller kOwen{"Owen Park", 38400, 1, 10, 59, true};
const Caller kLena{"Lena Ortiz", 38400, 1, 20, 45, true};
const Caller kVictor{"Victor Hale", 38400, 5, 20, 60, true};  // COM<descriptor>:

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BbsDropFiles,
    ::testing::Values(
        // Synchronet, a native door: LF only; the name is the alias.
        BbsDropCase{"synchronet/SFDOORS.DAT", door::ReadSfdoors, kOsprey, "7", "1"},
        BbsDropCase{"synchronet/DOOR.SYS", door::ReadDoorSys, kOsprey, "7", "1"},
        BbsDropCase{"synchronet/gap31/DOOR.SYS", door::ReadDoorSys, kOsprey, "7", "1"},
        BbsDropCase{"synchronet/socket/DOOR32.SYS", door::ReadDoor32Sys,
                    {"Dana Whitfield", 38400, 1, 10, 60, true}, "7", "1"},
        // WWIV: "COM1" without a colon, LF only.
        BbsDropCase{"wwiv/door.sys", door::ReadDoorSys, kOwen, "3", "2"},
        // Seconds left as "    3600.00": the whole seconds count; line 20 ends CR LF.
        BbsDropCase{"wwiv/chain.txt", door::ReadChainTxt, {"Owen Park", 38400, 1, 10, 60, true},
                    "3", ""},
        BbsDropCase{"wwiv/dorinfo1.def", door::ReadDorinfo, kOwen, "", ""},
        BbsDropCase{"mystic/DOOR.SYS", door::ReadDoorSys, kLena, "12", "1"},
        BbsDropCase{"mystic/door32.sys", door::ReadDoor32Sys, kLena, "12", "1"},
        BbsDropCase{"maximus/node03/Door.Sys", door::ReadDoorSys, kVictor, "5", "3"},
        // DOOR32.SYS: COM1, the descriptor its line; line 10 the word ANSI.
        BbsDropCase{"maximus/node03/door32.sys", door::ReadDoor32Sys,
                    {"Victor Hale", 38400, 1, 20, 60, true}, "5", "3"},
        BbsDropCase{"maximus/node03/Dorinfo1.Def", door::ReadDorinfo,
                    {"VICTOR HALE", 38400, 5, 20, 60, true}, "", ""},
        BbsDropCase{"enigma/node1/DOOR.SYS", door::ReadDoorSys,
                    {"Sam Quill", 57600, 1, 30, 256, true}, "4", "1"},
        BbsDropCase{"enigma/node1/door32.sys", door::ReadDoor32Sys,
                    {"Sam Quill", 115200, 1, 30, 546, true}, "4", "1"}),
    [](const auto& info) {
      std::string name = info.param.fixture;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

class Door32SysTest : public ::testing::Test {
 protected:
  void SetUp() override { door.session.DropPath = drop.DosPath(); }
  // Runs the reader, which must end the program: its one notice.
  std::string EndNotice() {
    EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { door::ReadDoor32Sys(door); }), 0);
    return host.notices.empty() ? "" : host.notices.front();
  }

  testing_support::FakeHost host;
  door::DoorContext door{host};
  testing_support::ScratchDirectory drop;
};

TEST_F(Door32SysTest, MissingAndUnreadableFilesAreNamed) {
  EXPECT_EQ(EndNotice(), testing_support::DropErrorLine(" ERROR: ", drop.DosPath(),
                                                        "DOOR32.SYS not found!"));
  host.notices.clear();
  drop.Write("door32.sys", "2\r\n9\r\n38400\r\nBBS\r\n7\r\nAnn Lee\r\nann\r\nten\r\n");
  EXPECT_EQ(EndNotice(), testing_support::DropErrorLine(" ERROR reading from file: ",
                                                        drop.DosPath(), "DOOR32.SYS!"));
}

// --node: a BBS that names DORINFO by its node wrote that one; the first
// node's name serves when it is not there, and without --node as always.
TEST(DorinfoByNodeTest, TheNodesFileFirstThenTheFirstNodes) {
  struct Case {
    int16_t node;
    bool withOwnFile;
    const char* caller;
  } cases[] = {
      {0, true, "squill squill"}, {3, true, "NODE THREE"}, {4, true, "squill squill"},
      {3, false, "squill squill"}, {1, true, "squill squill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    testing_support::FakeHost host;
    door::DoorContext door{host};
    testing_support::ScratchDirectory drop;
    const std::string first = bbs_testing::BbsFixture("enigma/node1/DORINFO1.DEF");
    drop.Write("DORINFO1.DEF", first);
    if (c.withOwnFile) {
      std::string third = first;
      const std::string names = "squill\r\nsquill";
      third.replace(third.find(names), names.size(), "NODE\r\nTHREE");
      drop.Write("DORINFO3.DEF", third);
    }
    door.session.DropPath = drop.DosPath();
    door.options.node = c.node;
    EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { door::ReadDorinfo(door); }), std::nullopt);
    EXPECT_EQ(door.session.CallerName, c.caller);
  }

  // A node's file the reader refuses is named as it is.
  testing_support::FakeHost host;
  door::DoorContext door{host};
  testing_support::ScratchDirectory drop;
  drop.Write("dorinfo3.def", "BBS\r\nA\r\nB\r\nCOM1\r\n38400 BAUD\r\n0\r\nX\r\nY\r\n\r\n1\r\nten\r\n");
  door.session.DropPath = drop.DosPath();
  door.options.node = 3;
  EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { door::ReadDorinfo(door); }), 0);
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices.front(), testing_support::DropErrorLine(" ERROR reading from file: ",
                                                                 drop.DosPath(), "DORINFO3.DEF"));
}

// The names each BBS gives a node's DORINFO file, as they are looked for.
TEST(DorinfoByNodeTest, TheNamesOfEachNodeInTheOrderTheyAreLookedFor) {
  using Names = std::vector<std::string>;
  const struct {
    int16_t node;
    Names names;
  } cases[] = {
      {0, {}},
      {1, {}},
      {9, {"DORINFO9.DEF"}},
      {10, {"DORINFOA.DEF", "DORINFO0.DEF", "DORINFO10.DEF"}},
      {11, {"DORINFOB.DEF", "DORINFOa.DEF", "DORINFO11.DEF"}},
      {15, {"DORINFOF.DEF", "DORINFOe.DEF", "DORINFO15.DEF"}},
      {16, {"DORINFO10.DEF", "DORINFOf.DEF", "DORINFO16.DEF"}},
      {36, {"DORINFO24.DEF", "DORINFOz.DEF", "DORINFO36.DEF"}},
      {37, {"DORINFO25.DEF", "DORINFO37.DEF"}},
  };
  for (const auto& c : cases) EXPECT_EQ(door::DorinfoNamesOfNode(c.node), c.names) << c.node;
}

// The file a BBS wrote for a node from 10 up, under the name it gives it, is
// the one read: Synchronet's (hexadecimal, upper case) and ENiGMA's.
TEST(DorinfoByNodeTest, TheFileEachBbsWritesForNodesFromTen) {
  const struct {
    int16_t node;
    const char* fileName;
  } cases[] = {
      {10, "DORINFOA.DEF"}, {16, "DORINFO10.DEF"}, {10, "DORINFO0.DEF"},
      {11, "DORINFOa.DEF"}, {15, "DORINFOe.DEF"},  {12, "dorinfoc.def"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    testing_support::FakeHost host;
    door::DoorContext door{host};
    testing_support::ScratchDirectory drop;
    std::string own = bbs_testing::BbsFixture("enigma/node1/DORINFO1.DEF");
    const std::string names = "squill\r\nsquill";
    own.replace(own.find(names), names.size(), "NODE\r\nOWN");
    drop.Write("DORINFO1.DEF", bbs_testing::BbsFixture("enigma/node1/DORINFO1.DEF"));
    drop.Write(c.fileName, own);
    door.session.DropPath = drop.DosPath();
    door.options.node = c.node;
    EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { door::ReadDorinfo(door); }), std::nullopt);
    EXPECT_EQ(door.session.CallerName, "NODE OWN");
  }
}

// The files Synchronet and ENiGMA write for nodes 10 and 11, as they write
// them, found by --node.
TEST(DorinfoByNodeTest, TheBbsesOwnFilesForNodesTenAndEleven) {
  const struct {
    const char* fixture;
    int16_t node;
    const char* caller;
  } cases[] = {
      {"synchronet/node10/DORINFOA.DEF", 10, "OSPREY "},
      {"enigma/node10/DORINFO0.DEF", 10, "squill squill"},
      {"enigma/node11/DORINFOa.DEF", 11, "squill squill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    testing_support::FakeHost host;
    door::DoorContext door{host};
    testing_support::ScratchDirectory drop;
    drop.Write(std::filesystem::path(c.fixture).filename(), bbs_testing::BbsFixture(c.fixture));
    door.session.DropPath = drop.DosPath();
    door.options.node = c.node;
    EXPECT_EQ(testing_support::ExitCodeOf(host, [&] { door::ReadDorinfo(door); }), std::nullopt);
    EXPECT_EQ(door.session.CallerName, c.caller);
  }
}

}  // namespace
