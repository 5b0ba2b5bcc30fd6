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
#include <string_view>

#include "host/file_system.h"

namespace shared {

// The name the editor writes the file under, in the current directory.
inline constexpr char kConfigFileName[] = "TMARK.CFG";

// The codes line 1 may hold, as the door compares them (after a-z are
// upper-cased, no blanks around).
inline constexpr std::array<std::string_view, 8> kBbsTypeCodes = {
    "GAP", "PCB", "SF", "RBBS", "WC", "TRIBBS", "WWIV", "DOOR32"};
bool IsBbsTypeCode(std::string_view line1);

// The seven lines as text, line 1 first.
using ConfigLines = std::array<std::string, 7>;

struct ConfigHead {
  std::string bbsType;   // line 1
  std::string dropPath;  // line 2, as read
  int32_t lockedBaud = 0;
  std::string newSecurityLevel;  // line 6, as stored (as ReadConfigLines reads it)
};

// Lines 1-6, as the door reads them at start-up: kDosInvalidNumber when
// line 5 is not a whole number, else the error of opening or reading it.
host::Result<ConfigHead> ReadConfigHead(host::FileSystem& files, const std::string& dosPath);

// All seven lines as text (missing lines empty).
host::Result<ConfigLines> ReadConfigLines(host::FileSystem& files, const std::string& dosPath);

// The seven lines with CR LF as the file's whole new content. When that
// fails (a full disk) the old file stays as it was.
host::DosError WriteConfigFile(host::FileSystem& files, const std::string& dosPath,
                               const ConfigLines& lines);

}  // namespace shared
