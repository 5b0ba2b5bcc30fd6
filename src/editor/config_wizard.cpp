#include "editor/config_wizard.h"

#include <array>
#include <string>

#include "editor/editor_console.h"
#include "host/line_input.h"
#include "host/program_exit.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"
#include "shared/file_probe.h"

namespace editor {

namespace {

using shared::ConfigLines;

constexpr char kNewFileBbsType[] = "SF";
constexpr char kRulesFile[] = "Rules.Dat";

void StartScreen(host::Host& host) {
  host.Screen().ClearWindow();
  EndLine(host);
}

// Takes two rows and sets its own colour for the second. AskRequiredLine calls it again on each
// pass, because every retry starts from a cleared screen.
void WritePathPrompt(host::Host& host) {
  Write(host, "Input Path To BBS Door Drop Files [Ex: C:\\BBS]");
  EndLine(host);
  SetColors(host, 15, 0);
  Write(host, "Do Not Include Trailing \"\\\": ");
}

// An entry the door could not use: told in red, then the prompt again.
void RefuseEntry(host::Host& host) {
  StartScreen(host);
  SetColors(host, 4, 0);
  AlertBeep(host);
  Write(host, "Entry Incorrect... Try Again!");
  host.Delay(1500);
}

// Lines 2-4: upper-cased, asked again until the line is not empty.
std::string AskRequiredLine(host::Host& host, void (*writePrompt)(host::Host&)) {
  for (;;) {
    StartScreen(host);
    SetColors(host, 12, 0);
    writePrompt(host);
    SetColors(host, 15, 0);
    const std::string line = shared::UpperCaseText(host::ReadConsoleLine(host));
    if (!line.empty()) return line;
    RefuseEntry(host);
  }
}

// Lines 6-7: stored exactly as typed.
std::string AskPlainLine(host::Host& host, const char* prompt) {
  StartScreen(host);
  SetColors(host, 14, 0);
  Write(host, prompt);
  return host::ReadConsoleLine(host);
}

// The door will not start with a line 6 that is not a whole number (it
// becomes the caller's level on the BBS), so such a line is asked again,
// as an empty name is.
std::string AskNewSecurityLevel(host::Host& host) {
  for (;;) {
    std::string line =
        AskPlainLine(host, "What Will Be The New Security Level For Validated Callers?: ");
    if (shared::ParseWholeNumber(line)) return line;
    RefuseEntry(host);
  }
}

// Line 1 of the file being replaced when it names a BBS type (set by hand
// for a BBS other than Spitfire; the wizard does not ask for it), else SF.
std::string BbsTypeToWrite(host::Host& host) {
  const host::Result<ConfigLines> old = shared::ReadConfigLines(host.Files(), shared::kConfigFileName);
  if (old && shared::IsBbsTypeCode((*old)[0])) return (*old)[0];
  return kNewFileBbsType;
}

// Shows the seven rates and gives the text to store for the chosen one. The table holds a rate
// twice: rateText is padded to line up on the screen, value is what goes into the file.
std::string AskLockedBaud(host::Host& host) {
  struct Choice {
    const char* label;
    const char* rateText;
    const char* value;
  };
  static constexpr Choice kChoices[] = {
      {"<A>", "      0 ", "0"},      {"<B>", "   2400 ", "2400"},  {"<C>", "   9600 ", "9600"},
      {"<D>", "  19200 ", "19200"},  {"<E>", "  38400 ", "38400"}, {"<F>", "  57600 ", "57600"},
      {"<G>", " 115200 ", "115200"},
  };

  StartScreen(host);
  SetColors(host, 14, 0);
  Write(host, "Select BAUD RATE In Which You Lock Your Communications Port?");
  EndLine(host);
  host.Screen().SetForeground(15);
  EndLine(host);
  for (const Choice& choice : kChoices) {
    SetColors(host, 15, 0);
    Write(host, choice.label);
    host.Screen().SetForeground(11);
    Write(host, choice.rateText);
    // Compares addresses to find the first row, which works because choice is a reference into
    // kChoices; with a copy in the loop the note would never appear.
    if (&choice == &kChoices[0]) {
      host.Screen().SetForeground(3);
      Write(host, "   \"Not Locked\"");
    }
    EndLine(host);
  }
  EndLine(host);
  host.Screen().SetForeground(15);
  Write(host, "Enter Preference [A B C D E F G]: ");
  for (;;) {
    const uint8_t key = ReadUpperKey(host);
    // The letter is the index: 'C' - 'A' is 2, which gives "9600". The rows must therefore stay in
    // letter order, and a new row needs the upper bound 'G' and the prompt changed with it.
    if (key >= 'A' && key <= 'G') return kChoices[key - 'A'].value;
  }
}

// True when the sysop confirms the lines.
bool ReviewLines(host::Host& host, const ConfigLines& lines) {
  StartScreen(host);
  SetColors(host, 14, 0);
  Write(host, "Displayed Below Is The Configuration Info As it Will Be Written:");
  EndLine(host);
  SetColors(host, 15, 0);
  EndLine(host);
  for (const std::string& line : lines) {
    Write(host, line);
    EndLine(host);
  }
  EndLine(host);
  if (lines[0] != kNewFileBbsType) {
    host.Screen().SetForeground(11);
    Write(host, "BBS Type " + lines[0] + " Kept From The TMARK.CFG Found Here (Line 1, Set By Hand)");
    EndLine(host);
    EndLine(host);
  }
  host.Screen().SetForeground(4);
  Write(host, "Is This Correct [Y/n]?: ");
  return ReadYesNo(host) == 'Y';
}

void ShowWrittenMessage(host::Host& host) {
  StartScreen(host);
  SetColors(host, 14, 0);
  AlertBeep(host);
  Write(host, std::string(shared::kConfigFileName) +
                  " Was Written In the Current Directory, See Program Docs On How To");
  EndLine(host);
  Write(host, "Implement TMARK");
  EndLine(host);
  EndLine(host);
  // Without the rules file the door validates a caller at B at once.
  if (!shared::OpensForReading(host.Files(), kRulesFile)) {
    host.Screen().SetForeground(11);
    Write(host, "There Is No Rules.Dat Here: Callers Who Press B Are Validated At Once.");
    EndLine(host);
    Write(host, "Copy And Edit The Demo Board's Intro.Dat, Rules.Dat And Valid.Dat.");
    EndLine(host);
  }
  WaitForKey(host);
}

}  // namespace

void RunConfigWizard(host::Host& host, EditorState& state) {
  if (!state.configMissing) return;
  const std::string bbsType = BbsTypeToWrite(host);
  while (state.configMissing) {
    ConfigLines lines;
    lines[0] = bbsType;
    lines[1] = AskRequiredLine(host, WritePathPrompt);
    lines[2] =
        AskRequiredLine(host, [](host::Host& h) { Write(h, "Input The Name Of Your BBS: "); });
    lines[3] = AskRequiredLine(host, [](host::Host& h) { Write(h, "Input Your SysOp Name: "); });
    lines[4] = AskLockedBaud(host);
    lines[5] = AskNewSecurityLevel(host);
    lines[6] = AskPlainLine(host, "How Many Additional Minutes Do Validated Callers Get?: ");
    if (!ReviewLines(host, lines)) continue;

    // Written beside the old file and renamed over it: a full disk leaves
    // the old configuration whole.
    const host::DosError error = shared::WriteConfigFile(host.Files(), shared::kConfigFileName, lines);
    if (error != host::kDosOk) host::FatalFileError(error);
    state.configMissing = false;
    ShowWrittenMessage(host);
  }
}

}  // namespace editor
