#include "door/validation/moduser_file.h"

#include <vector>

#include "door/validation/without_control_characters.h"
#include "shared/dos_text.h"

namespace door {

namespace {

constexpr size_t kModuserLineCount = 9;
constexpr size_t kSecurityLevelLine = 2;
constexpr size_t kMinutesToAddLine = 9;

}  // namespace

std::string ModuserFileBytes(std::string_view newSecurityLevel, int32_t addedMinutes) {
  std::vector<std::string> lines(kModuserLineCount);
  lines[kSecurityLevelLine - 1] = WithoutControlCharacters(newSecurityLevel);
  lines[kMinutesToAddLine - 1] = std::to_string(addedMinutes);
  return shared::JoinDosLines(lines);
}

}  // namespace door
