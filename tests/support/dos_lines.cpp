/*
 * Joins lines into one string, the last also terminated; no lines give no bytes.
 */
#include "support/dos_lines.h"

namespace testing_support {

std::string DosLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace testing_support
