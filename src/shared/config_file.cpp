#include "shared/config_file.h"

#include <vector>

#include "host/files.h"
#include "shared/dos_text.h"

namespace shared {

ConfigReadStatus ReadConfigHead(const std::string& dosPath, ConfigHead* head) {
  DosTextReader reader;
  if (reader.Load(dosPath) != host::kDosOk) return ConfigReadStatus::kCannotOpen;
  head->bbsType = reader.ReadLine();
  head->dropPath = reader.ReadLine();
  reader.SkipLine();  // BBS name
  reader.SkipLine();  // sysop name
  const std::optional<int32_t> rate = reader.ReadNumber();
  if (!rate) return ConfigReadStatus::kReadError;
  head->lockedBaud = *rate;
  return ConfigReadStatus::kOk;
}

int ReadConfigLines(const std::string& dosPath, ConfigLines* lines) {
  DosTextReader reader;
  if (int error = reader.Load(dosPath)) return error;
  for (std::string& line : *lines) line = reader.ReadLine();
  return host::kDosOk;
}

int16_t ConfigMinutes(const std::string& line7) {
  const std::optional<int32_t> value = ParseWholeNumber(TrimBlanks(line7));
  if (!value) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFFu));
}

int WriteConfigFile(const std::string& dosPath, const ConfigLines& lines) {
  const std::string text = JoinDosLines(std::vector<std::string>(lines.begin(), lines.end()));
  host::DosFile file;
  if (int error = file.Open(dosPath, host::OpenMode::kCreate)) return error;
  if (int error = file.Write(text.data(), text.size())) return error;
  return file.Close();
}

}  // namespace shared
