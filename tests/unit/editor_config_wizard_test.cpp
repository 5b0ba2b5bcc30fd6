// The configuration wizard: what it asks, what it refuses, and the file it
// writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "editor/config_wizard.h"
#include "editor_test_fixture.h"
#include "support/exit_code.h"
#include "support/fake_file_system.h"

namespace {

using editor_testing::ReadFileBytes;
using editor_testing::WriteFileBytes;

// The sysop's answers for one round, up to the review question.
std::string Round(const std::string& path, const std::string& board, const std::string& sysop,
                  char baudKey, const std::string& level, const std::string& minutes) {
  // The baud key has no "\r" after it because the menu acts on the single key, while the five
  // typed lines each end with Enter. Round("p", "b", "s", 'a', "1", "2") gives "p\rb\rs\ra1\r2\r".
  // The review's own key is left for each test to add.
  return path + "\r" + board + "\r" + sysop + "\r" + baudKey + level + "\r" + minutes + "\r";
}

class ConfigWizardTest : public editor_testing::EditorTest {
 protected:
  void SetUp() override {
    // The window's top row is screen row 6, so CellAt(1, 7) in the tests below is the window's
    // second row.
    fake.Screen().SetWindow(1, 6, 80, 23);
    state.configMissing = true;
  }
  // Searches the windows recorded at key reads, oldest first. The pointer refers to an entry of
  // windowAtKeyRead, so use it before more keys are read, and check it for null before
  // dereferencing.
  const std::string* SeenContaining(const std::string& text) const {
    for (const std::string& window : windowAtKeyRead)
      if (window.find(text) != std::string::npos) return &window;
    return nullptr;
  }
  editor::EditorState state;
};

TEST_F(ConfigWizardTest, WritesSevenLinesUpperCasingTwoToFour) {
  WriteFileBytes("TMARK.CFG",
                 "an older, longer file\r\nwith\r\nmore\r\nlines\r\n1\r\n2\r\n3\r\n4\r\n");
  WriteFileBytes("Rules.Dat", "Be nice.\r\n");
  fake.TypeKeys(Round("c:\\bbs\\sf-1\\", "The Board #9", "j. doe", 'a', "20", "") + "y ");
  editor::RunConfigWizard(fake, state);

  EXPECT_EQ(ReadFileBytes("TMARK.CFG"),
            "SF\r\nC:\\BBS\\SF-1\\\r\nTHE BOARD #9\r\nJ. DOE\r\n0\r\n20\r\n\r\n");
  EXPECT_FALSE(state.configMissing);
  const std::string* closing = SeenContaining("Was Written");
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(*closing,
            "\nTMARK.CFG Was Written In the Current Directory, See Program Docs On How To\n"
            "Implement TMARK\n\n\n<ENTER>\n");
}

// A board without a rules file validates every caller at B with no rules
// shown: the sysop is told when the wizard ends.
TEST_F(ConfigWizardTest, ClosingMessageSaysWhenThereAreNoRules) {
  fake.TypeKeys(Round("p", "b", "s", 'a', "20", "30") + "y ");
  editor::RunConfigWizard(fake, state);
  const std::string* closing = SeenContaining("Was Written");
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(*closing,
            "\nTMARK.CFG Was Written In the Current Directory, See Program Docs On How To\n"
            "Implement TMARK\n\n"
            "There Is No Rules.Dat Here: Callers Who Press B Are Validated At Once.\n"
            "Copy And Edit The Demo Board's Intro.Dat, Rules.Dat And Valid.Dat.\n\n<ENTER>\n");
  EXPECT_EQ(fake.Screen().CellAt(1, 10).attribute, 0x0B);  // the note in light cyan
}

TEST_F(ConfigWizardTest, LinesSixAndSevenAreStoredAsTyped) {
  fake.TypeKeys(Round("x", "b", "s", 'G', "+020", "thirty mins") + "Y ");
  editor::RunConfigWizard(fake, state);
  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nX\r\nB\r\nS\r\n115200\r\n+020\r\nthirty mins\r\n");
}

// The door stops at start-up with a line 6 that is not a whole number, so
// the wizard asks again, as for an empty name.
TEST_F(ConfigWizardTest, ASecurityLevelTheDoorWouldRefuseIsAskedAgain) {
  std::string shownDuringPause;
  fake.beforeEachDelay = [&](uint32_t milliseconds) {
    if (milliseconds == 1500) shownDuringPause = editor_testing::WindowText(fake);
  };
  const char* refused[] = {"", " 20", "20 ", "NEWUSER", "20x", "99999999999", "+", "$"};
  for (const char* level : refused) {
    SCOPED_TRACE(level);
    state.configMissing = true;
    fake.delays.clear();
    fake.TypeKeys(std::string("p\rb\rs\ra") + level + "\r$1F\r30\ry ");
    editor::RunConfigWizard(fake, state);
    EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nP\r\nB\r\nS\r\n0\r\n$1F\r\n30\r\n");
    // Refused once, in the words an empty name gets; the next line typed
    // is line 6 again, not line 7.
    EXPECT_EQ(std::count(fake.delays.begin(), fake.delays.end(), 1500u), 1);
    EXPECT_EQ(shownDuringPause, "\nEntry Incorrect... Try Again!\n");
  }
}

TEST_F(ConfigWizardTest, EveryBaudKeyGivesItsRate) {
  const char* rates[] = {"0", "2400", "9600", "19200", "38400", "57600", "115200"};
  for (int choice = 0; choice < 7; ++choice) {
    SCOPED_TRACE(rates[choice]);
    // A finished run clears the flag, so without this the second pass would ask nothing and leave
    // its keys unread.
    state.configMissing = true;
    // The letters follow the order of rates: choice 6 gives 'g', which must write 115200.
    fake.TypeKeys(Round("p", "b", "s", static_cast<char>('a' + choice), "1", "2") + "y ");
    editor::RunConfigWizard(fake, state);
    EXPECT_EQ(ReadFileBytes("TMARK.CFG"),
              "SF\r\nP\r\nB\r\nS\r\n" + std::string(rates[choice]) + "\r\n1\r\n2\r\n");
  }
}

TEST_F(ConfigWizardTest, EmptyRequiredLinesAreAskedAgain) {
  // One empty path, two empty boards and one empty sysop make the four refusals. Each is followed
  // by the same question again, not by the first one.
  fake.TypeKeys(
      "\r"
      "p\r"
      "\r"
      "\r"
      "b\r"
      "\r"
      "s\r"
      "a1\r2\ry ");
  editor::RunConfigWizard(fake, state);

  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nP\r\nB\r\nS\r\n0\r\n1\r\n2\r\n");
  // Four refusals: each an alert (one bell and its four pauses), then 1.5 s.
  int refusals = 0;
  // A refusal leaves 150, 50, 150, 50, 1500 in the delays, so its first pause lies four places
  // before the 1500. The closing alert has no 1500 after it and is not counted. Adding 4 to i,
  // instead of taking 4 from the size, keeps a short list from wrapping the unsigned bound.
  for (size_t i = 0; i + 4 < fake.delays.size(); ++i)
    if (fake.delays[i + 4] == 1500 && fake.delays[i] == 150) ++refusals;
  EXPECT_EQ(refusals, 4);
  EXPECT_EQ(fake.beeps, 4 + 1);  // and the closing message's alert
}

TEST_F(ConfigWizardTest, RefusalShowsTheMessageInRed) {
  std::string shownDuringPause;
  uint8_t messageAttribute = 0;
  // The message is gone by the next key read, so windowAtKeyRead can't catch it; the hook copies
  // the screen during the long pause and passes over the alert's short ones.
  fake.beforeEachDelay = [&](uint32_t milliseconds) {
    if (milliseconds != 1500) return;
    shownDuringPause = editor_testing::WindowText(fake);
    messageAttribute = fake.Screen().CellAt(1, 7).attribute;
  };
  fake.TypeKeys("\r");
  EXPECT_THROW(editor::RunConfigWizard(fake, state), testing_support::FakeHostStarved);
  // The script ran out at the path prompt asked again; the refusal was shown
  // during the pause before it.
  EXPECT_EQ(fake.delays, (std::vector<uint32_t>{150, 50, 150, 50, 1500}));
  EXPECT_EQ(shownDuringPause, "\nEntry Incorrect... Try Again!\n");
  EXPECT_EQ(messageAttribute, 0x04);
  EXPECT_EQ(windowAtKeyRead.back(),
            "\nInput Path To BBS Door Drop Files [Ex: C:\\BBS]\nDo Not Include Trailing \"\\\":\n");
  EXPECT_EQ(fake.Screen().CellAt(1, 7).attribute, 0x0C);  // the prompt in light red
  EXPECT_EQ(fake.Screen().CellAt(1, 8).attribute, 0x0F);  // its second line in white
}

// The wizard asks for no BBS type: a type the sysop set by hand in the
// file being replaced stays (the review says so); anything else gives SF.
TEST_F(ConfigWizardTest, KeepsAValidBbsTypeOfTheFileItReplaces) {
  struct Case {
    const char* oldFile;  // nullptr: no TMARK.CFG yet
    const char* written;
    bool told;
  };
  const Case cases[] = {
      {nullptr, "SF", false},
      {"GAP\r\nC:\\BBS\r\n", "GAP", true},
      {"door32\r\n", "door32", true},
      {"SF\r\n", "SF", false},
      {"WWIV \r\n", "SF", false},  // the door refuses it, blanks and all
      {"\r\n", "SF", false},
      {"DOOR.SYS\r\n", "SF", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldFile ? c.oldFile : "no file");
    std::filesystem::remove("TMARK.CFG");
    if (c.oldFile) WriteFileBytes("TMARK.CFG", c.oldFile);
    state.configMissing = true;
    windowAtKeyRead.clear();
    fake.TypeKeys(Round("p", "b", "s", 'a', "20", "30") + "y ");
    editor::RunConfigWizard(fake, state);
    EXPECT_EQ(ReadFileBytes("TMARK.CFG"),
              std::string(c.written) + "\r\nP\r\nB\r\nS\r\n0\r\n20\r\n30\r\n");
    const std::string* review = SeenContaining("Displayed Below");
    ASSERT_NE(review, nullptr);
    const std::string told = std::string("BBS Type ") + c.written +
                             " Kept From The TMARK.CFG Found Here (Line 1, Set By Hand)\n\n";
    EXPECT_EQ(*review, "\nDisplayed Below Is The Configuration Info As it Will Be Written:\n\n" +
                           std::string(c.written) + "\nP\nB\nS\n0\n20\n30\n\n" +
                           (c.told ? told : "") + "Is This Correct [Y/n]?:\n");
  }
}

TEST_F(ConfigWizardTest, BaudMenuAndReviewIgnoreOtherKeys) {
  fake.TypeKeys(
      "p\rb\rs\r"
      "h1\r");          // h and 1 are no rate
  // Taken for a plain "A", this would choose rate 0 and the fifth line would not be 9600.
  fake.TypeScan(0x41);  // F7: its scan code is "A"
  fake.TypeKeys(
      "c"
      "5\r"
      "\r"
      "\rq");
  fake.TypeScan(0x59);  // scan code "Y"
  // Taken for "N", this would send the wizard back to the path prompt, and the "y" below would be
  // typed into the path.
  fake.TypeScan(0x4E);  // keypad +: its scan code is "N"
  fake.TypeKeys("y ");
  editor::RunConfigWizard(fake, state);
  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nP\r\nB\r\nS\r\n9600\r\n5\r\n\r\n");

  const std::string* baudMenu = SeenContaining("Select BAUD RATE");
  ASSERT_NE(baudMenu, nullptr);
  EXPECT_EQ(*baudMenu,
            "\nSelect BAUD RATE In Which You Lock Your Communications Port?\n\n"
            "<A>      0    \"Not Locked\"\n"
            "<B>   2400\n<C>   9600\n<D>  19200\n<E>  38400\n<F>  57600\n<G> 115200\n\n"
            "Enter Preference [A B C D E F G]:\n");
  const std::string* review = SeenContaining("Displayed Below");
  ASSERT_NE(review, nullptr);
  EXPECT_EQ(*review,
            "\nDisplayed Below Is The Configuration Info As it Will Be Written:\n\n"
            "SF\nP\nB\nS\n9600\n5\n\n\nIs This Correct [Y/n]?:\n");
}

TEST_F(ConfigWizardTest, NoAtTheReviewAsksEverythingAgainWithoutTouchingTheFile) {
  fake.TypeKeys(Round("first", "b", "s", 'b', "1", "2") + "n");
  // With no keys left after the "n", the throw stops the wizard at its next question, which shows
  // where "n" leads.
  EXPECT_THROW(editor::RunConfigWizard(fake, state), testing_support::FakeHostStarved);
  EXPECT_FALSE(std::filesystem::exists("TMARK.CFG"));
  EXPECT_NE(windowAtKeyRead.back().find("Input Path To BBS Door Drop Files"),
            std::string::npos);

  // The flag needs no reset here: nothing was saved in the first run, so configMissing is still
  // true and the wizard asks again.
  fake.TypeKeys(Round("second", "b2", "s2", 'c', "3", "4") + "y ");
  editor::RunConfigWizard(fake, state);
  EXPECT_EQ(ReadFileBytes("TMARK.CFG"), "SF\r\nSECOND\r\nB2\r\nS2\r\n9600\r\n3\r\n4\r\n");
}

// The save goes beside the old file and is renamed over it: a full disk
// ends the editor with the fatal file error and leaves the old file whole,
// so the door still starts.
TEST_F(ConfigWizardTest, AFullDiskLeavesTheOldFileWhole) {
  const std::string old = "SF\r\nC:\\BBS\r\nTHE BOARD\r\nJOHN DOE\r\n0\r\n20\r\n30\r\n";
  testing_support::FakeFileSystem files;
  files.AddFile("/board/TMARK.CFG", old);
  files.FillDiskAfter(12);
  fake.UseFiles(files);
  // No space follows the "y", since the failed save ends the editor before the closing message
  // could wait for a key.
  fake.TypeKeys(Round("c:\\newbbs", "b", "s", 'a', "25", "60") + "y");
  EXPECT_EQ(testing_support::ExitCodeOf(fake, [&] { editor::RunConfigWizard(fake, state); }),
            host::kDosWriteError);
  EXPECT_EQ(files.Contents("/board/TMARK.CFG"), old);
  // The old file must be the only entry: the partly written new one may not stay behind in the
  // directory.
  EXPECT_EQ(files.Entries("/board"), std::vector<std::string>{"TMARK.CFG"});
  ASSERT_FALSE(fake.notices.empty());
  EXPECT_EQ(fake.notices.back(), "Fatal file error 101");
}

TEST_F(ConfigWizardTest, DoesNothingUnlessTheConfigIsMissing) {
  // SetUp turned the flag on. No keys are typed, so a wizard that asked anyway would run out of
  // script.
  state.configMissing = false;
  editor::RunConfigWizard(fake, state);
  EXPECT_FALSE(std::filesystem::exists("TMARK.CFG"));
  EXPECT_TRUE(windowAtKeyRead.empty());
}

}  // namespace
