#pragma once
// The seven-line configuration file: the door's two readers and the editor's
// writer.
//
// 1 BBS type code, 2 drop-file directory, 3 BBS name, 4 sysop name,
// 5 locked port rate (a whole number), 6 new security level (text),
// 7 extra minutes (text).

#include <array>
#include <cstdint>
#include <string>

namespace shared {

// The name the editor writes the file under, in the current directory.
inline constexpr char kConfigFileName[] = "TMARK.CFG";

// The seven lines as text, line 1 first.
using ConfigLines = std::array<std::string, 7>;

struct ConfigHead {
  std::string bbsType;   // line 1
  std::string dropPath;  // line 2, as read
  int32_t lockedBaud = 0;
};

enum class ConfigReadStatus { kOk, kCannotOpen, kReadError };

// Lines 1-5, as the door reads them at start-up.
ConfigReadStatus ReadConfigHead(const std::string& dosPath, ConfigHead* head);

// All seven lines as text (missing lines empty). Returns a DosError.
int ReadConfigLines(const std::string& dosPath, ConfigLines* lines);

// Line 7 as minutes: blanks trimmed at both ends, the whole-number syntax,
// low 16 bits of the 32-bit value; 0 when it is not a number.
int16_t ConfigMinutes(const std::string& line7);

// Creates or truncates the file and writes the seven lines with CR LF.
// Returns a DosError.
int WriteConfigFile(const std::string& dosPath, const ConfigLines& lines);

}  // namespace shared
