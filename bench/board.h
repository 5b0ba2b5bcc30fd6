#pragma once
// A board directory for the whole-process measurements: a GAP board whose
// DOOR.SYS puts an ANSI caller on COM1 at 38400, the door information file
// and PHONE.DAT of the validation fixture, and the display file given.

#include <string>

namespace bench {

inline constexpr char kPressEnterPrompt[] = " Press <ENTER> To Continue ";
inline constexpr char kLogonPrompt[] = "Please enter your name: ";

// Writes the board into `directory` (which exists); `intro` is Intro.Dat's
// bytes. PHONE.DAT holds `phoneRecords` distinct numbers, none the caller's.
void WriteBoard(const std::string& directory, const std::string& intro, int phoneRecords = 3);

// Writes `bytes` as the file `path`.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace bench
