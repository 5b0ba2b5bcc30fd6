// The caller's whole byte stream for each screen of the door, built step by
// step from the runtime's operations: a colour or a cursor move sent before
// instead of after an empty line changes what the caller's terminal does.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "door/runtime/serial_port.h"
#include "door/validation/door_program.h"
#include "validation_board.h"

namespace {

using namespace validation_testing;

// What one runtime operation puts on the line for an ANSI caller.
class CallerStream {
 public:
  explicit CallerStream(bool ansi = true) : ansi_(ansi) {}

  // The door switches its caller to ANSI once the terminal has answered.
  void SetAnsi(bool ansi) { ansi_ = ansi; }
  void Write(const std::string& text) { bytes_ += text; }
  // The line end goes out in grey on black, then the colour comes back.
  void WriteLn(const std::string& text) {
    bytes_ += text;
    const uint8_t kept = attribute_;
    Colour(7, 0);
    bytes_ += "\r\n";
    Colour(kept & 0x0F, kept >> 4);
  }
  void EmptyLine() { WriteLn(""); }
  void Colour(int foreground, int background) {
    if (!ansi_) return;
    attribute_ = static_cast<uint8_t>(background * 16 + foreground);
    static const char kDigit[] = "04261537";
    std::string code = "\x1b[0";
    if (attribute_ & 0x80) code += ";5";
    if (attribute_ & 0x08) code += ";1";
    code += std::string(";3") + kDigit[attribute_ & 7] + ";4" + kDigit[(attribute_ >> 4) & 7] + "m";
    bytes_ += code;
  }
  void At(int column, int row) {
    if (ansi_) bytes_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  void ClearScreen() { bytes_ += ansi_ ? "\x1b[2J" : "\x0C"; }
  void Bell() { bytes_ += "\a"; }

  // The door's shared pieces.
  void TitleBox() {
    WriteLn(Top());
    WriteLn("\xBA Tollmark." + std::string(56, ' ') + "Validation \xBA");
    WriteLn(Bottom());
  }
  void ClosingBar() {
    Colour(11, 0);
    EmptyLine();
    WriteLn(Top());
    WriteLn(Bottom());
  }
  void PressEnterPrompt() {
    Colour(15, 0);
    Write(" Press <ENTER> To Continue ");
  }
  void ShowFile(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) WriteLn(line);
  }
  static std::string Top() { return "\xC9" + std::string(77, '\xCD') + "\xBB"; }
  static std::string Bottom() { return "\xC8" + std::string(77, '\xCD') + "\xBC"; }

  const std::string& Bytes() const { return bytes_; }

 private:
  bool ansi_;
  uint8_t attribute_ = 0x07;  // as the session leaves the local screen
  std::string bytes_;
};

// The menu screen up to the key wait, as MainMenu draws it.
void MenuHeader(CallerStream& s) {
  s.ClearScreen();
  s.EmptyLine();
  s.Colour(15, 1);
  s.WriteLn(CallerStream::Top());
  s.WriteLn("\xBA" + std::string(32, ' ') + "Tollmark v1.0" + std::string(32, ' ') + "\xBA");
  s.WriteLn(CallerStream::Bottom());
  s.EmptyLine();
  s.EmptyLine();
  s.Colour(15, 0);
}

void MenuChoices(CallerStream& s) {
  const struct {
    int column, row, foreground;
    const char* text;
  } pieces[] = {{24, 8, 14, "["},  {26, 8, 14, "]"},  {24, 10, 14, "["},
                {26, 10, 14, "]"}, {25, 8, 9, "B"},   {25, 10, 9, "Q"},
                {28, 8, 12, "Begin Validation?"},     {28, 10, 12, "Quit To The BBS (Do Not Validate!)"},
                {24, 12, 14, "[ ]"}};
  for (const auto& piece : pieces) {
    s.At(piece.column, piece.row);
    s.Colour(piece.foreground, 0);
    s.Write(piece.text);
  }
  s.Colour(15, 0);
  s.Write(" What Is Your Preference ");
  s.Colour(9, 0);
  s.Write("JOHN");
  s.Colour(15, 0);
  s.Write(" ?");
}

// The menu's wait: one cursor move before each key read, then the letter.
void MenuAnswer(CallerStream& s, int keysRead, const std::string& letter) {
  for (int i = 0; i < keysRead; ++i) s.At(25, 12);
  s.Write(letter);
}

void Countdown(CallerStream& s, int column, int row) {
  for (int n = 1; n <= 21; ++n) {
    s.At(column, row);
    s.Colour(4, 0);
    s.Write("Waiting ");
    s.Colour(15, 0);
    s.Write(std::to_string(21 - n));
    s.Colour(4, 0);
    s.Write(" ");
    s.Write("Seconds Before Continuing!");
    s.Write(" ");
  }
  s.Colour(15, 0);
  s.Write(" <ENTER> To Continue");
}

void AgreementQuestion(CallerStream& s) {
  s.Colour(9, 0);
  s.EmptyLine();
  s.EmptyLine();
  s.Write("Do You Agree To Abide By These Rules [Y/n]? ");
  s.ClearScreen();
}

// A display file shown with the press-Enter prompt on row 23.
void FilePage(CallerStream& s, const std::vector<std::string>& lines) {
  s.ClearScreen();
  s.ShowFile(lines);
  s.At(1, 23);
  s.PressEnterPrompt();
}

// The rules of the board fixture, the countdown and the question.
void RulesScreen(CallerStream& s) {
  s.ClearScreen();  // ShowRules
  s.ShowFile({"Rule one.", "Rule two.", "Rule three."});
  Countdown(s, 1, 4);
  AgreementQuestion(s);
}

void ProgressScreen(CallerStream& s) {
  s.Colour(11, 0);
  s.EmptyLine();
  s.TitleBox();
  s.EmptyLine();
  s.Colour(15, 0);
  s.WriteLn(" Validation In Progress!");
  s.EmptyLine();
  s.Colour(14, 0);
  s.Write("          Progress Indicator - ");
  s.Colour(8, 0);
  s.At(32, 8);
  s.Write(std::string(39, '\xB1'));
  s.Colour(9, 0);
  s.At(1, 10);
  s.Write(" New Security Level Assigned - ");
  s.At(1, 12);
  s.Write("     Additional Time Granted - ");
  s.Colour(4, 0);
  for (int k = 1; k <= 39; ++k) {
    s.At(31 + k, 8);
    s.Write("\xDB");
    if (k == 11) {
      s.Colour(15, 0);
      s.At(32, 10);
      s.Write("20");
      s.Colour(4, 0);
    }
    if (k == 16) {
      s.At(32, 12);
      s.Colour(15, 0);
      s.Write("30");
      s.Colour(4, 0);
    }
  }
  s.At(72, 8);
  s.Colour(15, 0);
  s.Write("-DONE!");
  s.Bell();
  s.At(2, 14);
  s.Colour(15, 8);
  s.Write("Upgrade Complete");
  s.EmptyLine();
  s.ClosingBar();
  s.PressEnterPrompt();
  s.ClearScreen();
}

void NumberInUse(CallerStream& s) {
  s.Write(" Hello ");
  s.Colour(9, 0);
  s.Write("JOHN DOE");
  s.Colour(15, 0);
  s.Write(", you are ");
  s.Colour(12, 0);
  s.Write("NOT ");
  s.Colour(15, 0);
  s.WriteLn("eligible for automatic upgrade at this time.");
  s.EmptyLine();
  s.Write(" Press <ENTER> To Find Out Why?");

  s.ClearScreen();
  s.Colour(11, 0);
  s.EmptyLine();
  s.TitleBox();
  s.Colour(15, 0);
  s.EmptyLine();
  s.Bell();
  s.Write(" Sorry ");
  s.Write("JOHN");
  s.WriteLn(",");
  s.EmptyLine();
  s.Colour(4, 0);
  s.Write(" ");
  s.WriteLn("555-246-8100");
  s.Colour(10, 0);
  s.EmptyLine();
  for (const char* line :
       {" The above phone number is reported as being in use by another caller to this",
        " BBS! Because of this you cannot be automatically validated. You will have",
        " limited access to look around, when you reach the main menu of the BBS, ",
        " leave a comment to the SysOp to request manual validation, be sure to provide",
        " enough information to be contacted."})
    s.WriteLn(line);
  s.EmptyLine();
  s.ClosingBar();
  s.PressEnterPrompt();
  s.ClearScreen();
}

struct StreamCase {
  const char* name;
  std::function<void(const ScratchBoard&)> board;  // after the stock board
  bool ansi;                                       // AnsiMode from the drop file
  std::vector<std::pair<std::string, int64_t>> keys;  // what the caller types, and when
  int exitCode;
  std::function<void(CallerStream&)> expected;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

// Control characters and the PC's upper half made readable in a failure.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      shown += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "<%02X>", c);
      shown += code;
    }
  }
  return shown;
}

class ValidationCallerStreamTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  ScratchBoard board;
  testing_support::FakeHost fake;
  door::ValidationContext door{fake};
};

TEST_P(ValidationCallerStreamTest, SendsExactlyTheScreensBytes) {
  const StreamCase& c = GetParam();
  StockBoard(board);
  if (c.board) c.board(board);
  SignOn(door, 2400);
  door.session.AnsiMode = c.ansi;
  fake.line.onDtr = [](testing_support::FakeLine& line, bool on) {
    if (!on) line.carrier = false;
  };
  for (const auto& [bytes, at] : c.keys) fake.line.Arrive(bytes, at);

  EXPECT_EQ(ExitCodeOf(fake, [&] { door::DoorMain(door); }), c.exitCode);

  CallerStream expected(c.ansi);
  c.expected(expected);
  const std::string& sent = fake.line.sent;
  // The first difference, so a failure says which step went astray.
  size_t at = 0;
  while (at < sent.size() && at < expected.Bytes().size() && sent[at] == expected.Bytes()[at]) ++at;
  const size_t from = at > 30 ? at - 30 : 0;
  EXPECT_TRUE(sent == expected.Bytes())
      << "first difference at byte " << at << " of " << sent.size() << " sent, " << expected.Bytes().size()
      << " expected\n  sent:     ..." << Visible(sent.substr(from, 70))
      << "\n  expected: ..." << Visible(expected.Bytes().substr(from, 70));
}

void NumberInDatabase(const ScratchBoard& board) {
  board.Write("PHONE.DAT", PhoneFile({"000-000-0000", "555-246-8100"}));
}

void DisplayFiles(const ScratchBoard& board) {
  board.Write("Intro.Dat", "Welcome, caller.\r\nRead on.\r\n");
  board.Write("Rules.Dat", "Rule one.\r\nRule two.\r\nRule three.\r\n");
  board.Write("Valid.Dat", "You are validated.\r\n");
}

const StreamCase kCases[] = {
    {"QuitAtTheMenu", nullptr, true, {{"x\rq", 0}}, 0,
     [](CallerStream& s) {
       s.ClearScreen();  // no Intro.Dat
       MenuHeader(s);
       MenuChoices(s);
       MenuAnswer(s, 3, "Q");
       s.ClearScreen();
     }},
    {"NotEligible", NumberInDatabase, true, {{"\r", 0}, {"\r", 5000}}, 0,
     [](CallerStream& s) {
       s.ClearScreen();
       MenuHeader(s);
       NumberInUse(s);
     }},
    {"ValidatedWithEveryDisplayFile", DisplayFiles, true,
     {{"\r", 0}, {"b", 1000}, {"\r", 30000}, {"\r\x1bz", 31000}, {"y", 32000}, {"\r", 40000},
      {"\r", 41000}},
     0,
     [](CallerStream& s) {
       FilePage(s, {"Welcome, caller.", "Read on."});
       MenuHeader(s);
       MenuChoices(s);
       MenuAnswer(s, 1, "B");
       s.ClearScreen();  // RunValidation
       RulesScreen(s);
       ProgressScreen(s);
       FilePage(s, {"You are validated."});  // ShowValidFile
     }},
    {"ValidatedWithoutDisplayFiles", nullptr, true, {{"b", 0}, {"\r", 5000}}, 0,
     [](CallerStream& s) {
       s.ClearScreen();
       MenuHeader(s);
       MenuChoices(s);
       MenuAnswer(s, 1, "B");
       s.ClearScreen();
       ProgressScreen(s);
       s.ClearScreen();
     }},
    {"RulesRefused", DisplayFiles, true, {{"\r", 0}, {"B", 1000}, {"\r", 30000}, {"n", 31000}, {"\r", 32000}},
     0,
     [](CallerStream& s) {
       FilePage(s, {"Welcome, caller.", "Read on."});
       MenuHeader(s);
       MenuChoices(s);
       MenuAnswer(s, 1, "B");
       s.ClearScreen();  // RunValidation
       RulesScreen(s);
       s.Colour(15, 0);
       s.EmptyLine();
       s.Bell();
       s.Write("You Are Going To Be Disconnected!");
       s.EmptyLine();
       s.EmptyLine();
       s.PressEnterPrompt();
     }},
    {"AnsiFoundByTheSecondProbe", nullptr, false,
     {{"\x1b[1;1R", 500}, {"\x1b[1;1R", 2500}, {"q", 20000}}, 0,
     [](CallerStream& s) {
       const std::string probe = "\x1b[6n\b \b\b \b\b \b\b \b";
       s.ClearScreen();
       s.Colour(15, 0);
       s.WriteLn("Please Wait While We Check For ANSI Terminal");
       s.Write(probe);
       s.Write(probe);
       s.SetAnsi(true);
       s.ClearScreen();
       MenuHeader(s);
       MenuChoices(s);
       MenuAnswer(s, 1, "Q");
       s.ClearScreen();
     }},
    {"NoAnsiTerminal", nullptr, false, {{"\r", 30000}}, 255,
     [](CallerStream& s) {
       const std::string probe = "\x1b[6n\b \b\b \b\b \b\b \b";
       s.ClearScreen();
       s.Colour(15, 0);
       s.WriteLn("Please Wait While We Check For ANSI Terminal");
       s.Write(probe);
       s.Write(probe);
       s.ClearScreen();
       s.EmptyLine();
       s.WriteLn("You Must Have ANSI Terminal Emulation Enabled To Use This Door, Properly");
       s.WriteLn("Configure Your Communications Software And Call Back!");
       s.PressEnterPrompt();
     }},
    {"PhoneDatabaseMissing",
     [](const ScratchBoard& board) { std::filesystem::remove(board.Dir() / "PHONE.DAT"); }, true, {}, 255,
     [](CallerStream& s) {
       s.ClearScreen();  // ShowIntro
       s.Colour(15, 0);
       s.ClearScreen();
       s.EmptyLine();  // the halting lines stay on the local screen
     }},
};

INSTANTIATE_TEST_SUITE_P(Screens, ValidationCallerStreamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
