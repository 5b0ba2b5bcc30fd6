/*
 * Reads DOS text from memory and parses whole numbers under strict rules. Load replaces the
 * reader's bytes, the constructor sets end_ at the first Ctrl-Z, and the read methods move
 * position_ forward without crossing it. ReadLine and ReadNumber both finish through SkipLine, so
 * after either one position_ is at the start of a line or at end_, and calls to them can be mixed.
 */
#include "shared/dos_text.h"

#include <algorithm>
#include "host/line_end_search.h"

namespace shared {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfFile = 26;
constexpr size_t kNumberTextMax = 32;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '$') {
    // Hexadecimal takes no sign, and its value must fit the signed range
    // like any other number: "$FFFFFFFF" is not read as -1.
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
      // Checking after each digit keeps the 64-bit value from overflowing however long the text
      // is. "$80000000" fails at its last digit.
      if (value > INT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(value);
  }
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
  }
  int64_t value = 0;
  // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // For all blanks `first` is npos, and substr would throw on it.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string UpperCaseText(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(UpperCaseLetter(static_cast<uint8_t>(c)));
  return upper;
}

DosTextReader::DosTextReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  // Without a Ctrl-Z, find gives the end of the vector, so end_ is the size.
  end_ = static_cast<size_t>(std::find(bytes_.begin(), bytes_.end(), kEndOfFile) - bytes_.begin());
}

host::DosError DosTextReader::Load(host::FileSystem& files, const std::string& dosPath) {
  host::Result<std::unique_ptr<host::File>> file = files.Open(dosPath, host::OpenMode::kRead);
  if (!file) return file.error();
  host::Result<std::vector<uint8_t>> bytes = (*file)->ReadAtMost(kTextFileReadLimit);
  if (!bytes) return bytes.error();
  *this = DosTextReader(std::move(*bytes));
  // The reader already holds the new bytes here, even if Close reports an error; a failed open or
  // read leaves it as it was.
  return (*file)->Close();
}

bool DosTextReader::AtEnd() const { return position_ >= end_; }

const uint8_t* FindLineEnd(const uint8_t* from, const uint8_t* end) { return host::FindCrOrLf(from, end); }

std::string DosTextReader::ReadLine() {
  const uint8_t* const from = bytes_.data() + position_;
  const uint8_t* const lineEnd = FindLineEnd(from, bytes_.data() + end_);
  std::string line(reinterpret_cast<const char*>(from),
                   std::min(static_cast<size_t>(lineEnd - from), kShortStringMax));
  position_ = static_cast<size_t>(lineEnd - bytes_.data());
  SkipLine();
  return line;
}

void DosTextReader::SkipLine() {
  while (position_ < end_) {
    const uint8_t c = bytes_[position_++];
    if (c == kLf) return;
    if (c == kCr) {
      // Only an LF directly after the CR is taken with it, so "a", CR, LF, LF, "b" reads as "a",
      // an empty line and "b".
      if (position_ < end_ && bytes_[position_] == kLf) ++position_;
      return;
    }
  }
}

std::optional<int32_t> DosTextReader::ReadNumber() {
  const std::optional<std::string> text = ReadNumberText();
  if (!text) return std::nullopt;
  // Needed because ParseWholeNumber rejects empty text, while the number rule gives 0 when nothing
  // is left.
  if (text->empty()) return 0;
  return ParseWholeNumber(*text);
}

std::optional<std::string> DosTextReader::ReadNumberText() {
  // Blanks, tabs and line ends before the number are all passed over (the
  // end mark stops it: end_ is never crossed).
  while (position_ < end_ && bytes_[position_] <= ' ') ++position_;
  std::string text;
  // For "12 abc" this takes "12" and stops at the blank; exactly 32 characters followed by a blank
  // or the end still count as whole.
  while (position_ < end_ && bytes_[position_] > ' ' && text.size() < kNumberTextMax) {
    text.push_back(static_cast<char>(bytes_[position_++]));
  }
  // Text longer than the 32 characters taken is not cut into a number of
  // its own: "000...0005" must not read as 0.
  const bool cut = position_ < end_ && bytes_[position_] > ' ';
  // The rest of the number's own line goes, leftover characters included.
  SkipLine();
  // Returned only after SkipLine, so even a refused number leaves the reader past its line.
  if (cut) return std::nullopt;
  return text;
}

std::string JoinDosLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    joined += line;
    joined += "\r\n";
  }
  return joined;
}

}  // namespace shared
