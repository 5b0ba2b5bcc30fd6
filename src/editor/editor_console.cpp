/*
 * Passes the editor's text and colours on to the host's screen and reads its keys from the host.
 * The key readers build on each other: ReadYesNo calls ReadUpperKey, which calls ReadPlainKey, so
 * two-code keys are dealt with in one place.
 */
#include "editor/editor_console.h"

#include <string>

#include "shared/dos_text.h"

namespace editor {

void SetColors(host::Host& host, int foreground, int background) {
  host.Screen().SetForeground(foreground);
  host.Screen().SetBackground(background);
}

void Write(host::Host& host, std::string_view text) { host.Screen().Write(text); }

// The background stays as the caller set it, and the last piece's foreground remains in force
// afterwards.
void WriteColoured(host::Host& host, std::initializer_list<ColouredText> pieces) {
  for (const ColouredText& piece : pieces) {
    host.Screen().SetForeground(piece.foreground);
    Write(host, piece.text);
  }
}

void EndLine(host::Host& host) { host.Screen().Write("\r\n"); }

uint8_t ReadPlainKey(host::Host& host) {
  const uint8_t key = host.ReadKey();
  // Left unread, the scan code would arrive as the next key: F10 sends 0 and then 68, which is 'D'
  // and would choose deletion in the main menu.
  if (key == 0) {
    host.ReadKey();  // the scan code: function and cursor keys select nothing
    return 0;
  }
  return key;
}

uint8_t ReadUpperKey(host::Host& host) {
  return shared::UpperCaseLetter(ReadPlainKey(host));
}

uint8_t ReadYesNo(host::Host& host) {
  for (;;) {
    const uint8_t key = ReadUpperKey(host);
    if (key == 'Y' || key == 'N') return key;
  }
}

void WaitForKey(host::Host& host) {
  SetColors(host, 15, 0);
  EndLine(host);
  Write(host, "<ENTER>");
  ReadPlainKey(host);
}

void AlertBeep(host::Host& host) {
  host.Beep();
  // The pauses add up to 400 ms, and the caller's next text appears after them.
  for (uint32_t toneMilliseconds : {150u, 50u, 150u, 50u}) host.Delay(toneMilliseconds);
}

}  // namespace editor
