#pragma once
// The editor's console routines: colours, line ends, key reads, the
// "<ENTER>" wait and the alert. Every screen of the editor writes through
// these onto the host's text screen.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host/host.h"

namespace editor {

inline constexpr uint8_t kEscKey = 27;

// Sets the colour of what follows; a foreground above 15 blinks.
void SetColors(host::Host& host, int foreground, int background);
void Write(host::Host& host, std::string_view text);
// Pieces of one line, each in its own foreground colour.
struct ColouredText {
  int foreground;
  std::string_view text;
};
void WriteColoured(host::Host& host, std::initializer_list<ColouredText> pieces);
// CR LF: to column 1 of the next row, scrolling the window at its bottom.
void EndLine(host::Host& host);

// Reads one key; a two-code key (0, then its scan code) is read whole and
// gives 0, which no screen of the editor accepts.
uint8_t ReadPlainKey(host::Host& host);
// The same, letters a-z converted to upper case.
uint8_t ReadUpperKey(host::Host& host);

// Reads keys until Y or N (either case) and gives it in capitals; nothing
// else is taken as the answer.
uint8_t ReadYesNo(host::Host& host);

// In colour 15 on 0: ends the line, writes "<ENTER>" and waits for any key,
// which is dropped.
void WaitForKey(host::Host& host);

// The four-tone alert. The terminal has one bell, so the tones' durations
// are kept as pauses after it.
void AlertBeep(host::Host& host);

}  // namespace editor
