/*
 * Collects the configuration in memory, one question per screen, and writes it in one go once the
 * sysop has answered Y to the review. Entries 0 to 6 of the lines are filled in file order, the
 * first with a fixed text and the others from the Ask functions. The loop runs on
 * state.configMissing, which is cleared after the write has succeeded, so an N at the review leads
 * back to the first question.
 */
#include "editor/config_wizard.h"

#include <array>
#include <string>

#include "editor/editor_console.h"
#include "host/line_input.h"
#include "host/program_exit.h"
#include "shared/config_file.h"
#include "shared/dos_text.h"

namespace editor {

namespace {

using shared::ConfigLines;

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

// Lines 2-4: upper-cased, asked again until the line is not empty.
std::string AskRequiredLine(host::Host& host, void (*writePrompt)(host::Host&)) {
  for (;;) {
    StartScreen(host);
    SetColors(host, 12, 0);
    writePrompt(host);
    SetColors(host, 15, 0);
    const std::string line = shared::UpperCaseText(host::ReadConsoleLine(host));
    if (!line.empty()) return line;
    StartScreen(host);
    SetColors(host, 4, 0);
    AlertBeep(host);
    Write(host, "Entry Incorrect... Try Again!");
    // The next pass clears the window at once, so this pause is what keeps the message readable.
    host.Delay(1500);
  }
}

// Lines 6-7: stored exactly as typed, empty included.
std::string AskPlainLine(host::Host& host, const char* prompt) {
  StartScreen(host);
  SetColors(host, 14, 0);
  Write(host, prompt);
  return host::ReadConsoleLine(host);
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
  host.Screen().SetForeground(4);
  Write(host, "Is This Correct [Y/n]?: ");
  // Enter gives no answer here: ReadYesNo goes on waiting until Y or N is pressed.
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
  WaitForKey(host);
}

}  // namespace

void RunConfigWizard(host::Host& host, EditorState& state) {
  while (state.configMissing) {
    ConfigLines lines;
    lines[0] = "SF";
    lines[1] = AskRequiredLine(host, WritePathPrompt);
    // A lambda without captures converts to the plain function pointer AskRequiredLine takes; one
    // that captured something would not compile.
    lines[2] =
        AskRequiredLine(host, [](host::Host& h) { Write(h, "Input The Name Of Your BBS: "); });
    lines[3] = AskRequiredLine(host, [](host::Host& h) { Write(h, "Input Your SysOp Name: "); });
    lines[4] = AskLockedBaud(host);
    lines[5] = AskPlainLine(host, "What Will Be The New Security Level For Validated Callers?: ");
    lines[6] = AskPlainLine(host, "How Many Additional Minutes Do Validated Callers Get?: ");
    // configMissing is still true here, so N drops all the answers and asks every question again;
    // nothing has been written yet.
    if (!ReviewLines(host, lines)) continue;

    // Written beside the old file and renamed over it: a full disk leaves
    // the old configuration whole.
    const host::DosError error = shared::WriteConfigFile(host.Files(), shared::kConfigFileName, lines);
    if (error != host::kDosOk) host::FatalFileError(error);
    // Cleared after the error check: a failed write ends the program above and never counts as a
    // written configuration.
    state.configMissing = false;
    ShowWrittenMessage(host);
  }
}

}  // namespace editor
