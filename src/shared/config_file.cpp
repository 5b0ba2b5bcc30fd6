/*
 * Reads the seven-line configuration either as typed start-up settings or as plain text lines, and
 * writes it back in one replacement.
 */
#include "shared/config_file.h"

#include <vector>

#include "shared/dos_text.h"

namespace shared {

bool IsBbsTypeCode(std::string_view line1) {
  // Only case is evened out: "gap" matches, "GAP " with a trailing blank does not.
  const std::string code = UpperCaseText(line1);
  for (std::string_view known : kBbsTypeCodes)
    if (code == known) return true;
  return false;
}

host::Result<ConfigHead> ReadConfigHead(host::FileSystem& files, const std::string& dosPath) {
  DosTextReader reader;
  if (host::DosError error = reader.Load(files, dosPath)) return error;
  ConfigHead head;
  // Line 6 line by line, whatever the number rule takes of line 5.
  DosTextReader lines = reader;
  for (int skipped = 0; skipped < 5; ++skipped) lines.SkipLine();
  head.newSecurityLevel = lines.ReadLine();
  head.bbsType = reader.ReadLine();
  head.dropPath = reader.ReadLine();
  reader.SkipLine();  // BBS name
  reader.SkipLine();  // sysop name
  const std::optional<int32_t> rate = reader.ReadNumber();
  if (!rate) return host::kDosInvalidNumber;
  head.lockedBaud = *rate;
  return head;
}

host::Result<ConfigLines> ReadConfigLines(host::FileSystem& files, const std::string& dosPath) {
  DosTextReader reader;
  if (host::DosError error = reader.Load(files, dosPath)) return error;
  ConfigLines lines;
  for (std::string& line : lines) line = reader.ReadLine();
  return lines;
}

host::DosError WriteConfigFile(host::FileSystem& files, const std::string& dosPath,
                               const ConfigLines& lines) {
  const std::string text = JoinDosLines(std::vector<std::string>(lines.begin(), lines.end()));
  return files.ReplaceFile(dosPath, {text}, nullptr);
}

}  // namespace shared
