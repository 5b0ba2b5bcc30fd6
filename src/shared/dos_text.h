#pragma once
// DOS text files as every reader of both programs reads them:
// - a line ends at CR (an LF right after it belongs to the line end) or at a
//   lone LF (BBS software on Linux writes LF-only and mixed line ends);
// - character 26 (Ctrl-Z) ends the file;
// - a line keeps its first 255 characters, the rest is skipped;
// - reading past the end gives empty text.
// Files the programs write end every line with CR LF.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"

namespace shared {

inline constexpr size_t kShortStringMax = 255;

// The most of a drop file, door information file or configuration file
// that is read. These are a few KB at most; what lies beyond is taken as
// absent, so that a huge file (or a device without end) costs no memory.
inline constexpr size_t kTextFileReadLimit = 64 * 1024;

// The whole-number syntax: optional "+" or "-", then decimal digits, or "$"
// followed by hexadecimal digits, within the 32-bit signed range. Nothing
// else, not even a blank, is allowed.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Removes blanks (code 32 only) at both ends.
std::string TrimBlanks(std::string_view text);

// Letters a-z to A-Z; everything else unchanged.
inline uint8_t UpperCaseLetter(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
std::string UpperCaseText(std::string_view text);

// The first line end (CR or LF) in [from, end), or end.
const uint8_t* FindLineEnd(const uint8_t* from, const uint8_t* end);

// Reads a text file held in memory, line by line and number by number.
class DosTextReader {
 public:
  DosTextReader() = default;
  explicit DosTextReader(std::vector<uint8_t> bytes);

  // Loads a file by DOS-style path, its first kTextFileReadLimit bytes.
  host::DosError Load(host::FileSystem& files, const std::string& dosPath);

  // True when nothing but (possibly) the end mark is left.
  bool AtEnd() const;

  // The next line, cut to 255 characters; empty past the end.
  std::string ReadLine();

  // The number rule: skip every character up to and including code 32
  // except character 26; take up to 32 following characters above code 32;
  // none at all (end of file) gives 0; then the rest of that line is
  // skipped. Empty when the text is not a whole number (a read error).
  std::optional<int32_t> ReadNumber();
  // What the number rule takes, before it is parsed: empty for nothing at
  // all; none when the text runs on past the 32 characters taken.
  std::optional<std::string> ReadNumberText();

  // Skips one line without looking at it.
  void SkipLine();

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  size_t end_ = 0;  // first Ctrl-Z or the size
};

// Joins lines, each followed by CR LF.
std::string JoinDosLines(const std::vector<std::string>& lines);

}  // namespace shared
