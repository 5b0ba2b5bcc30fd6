#include "door/validation/door_sys_rewrite.h"

#include <algorithm>
#include <optional>

#include "door/validation/without_control_characters.h"
#include "shared/dos_text.h"

namespace door {

namespace {

struct TextLine {
  std::string text;
  std::string end;  // "\r\n", "\r", "\n", or "" for a last line without one
};

// The lines as the DOS text reader sees them: CR ends a line (with an LF
// right after it), so does a lone LF.
std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      lines.push_back({std::string(text.substr(start)), ""});
      break;
    }
    size_t next = stop + 1;
    if (text[stop] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({std::string(text.substr(start, stop - start)),
                     std::string(text.substr(stop, next - stop))});
    start = next;
  }
  return lines;
}

// The end for lines added after the last: the last line's own (an LF after
// a lone CR would join the two into one line end), else the file's first.
std::string AddedLineEnd(const std::vector<TextLine>& lines) {
  if (!lines.empty() && !lines.back().end.empty()) return lines.back().end;
  for (const TextLine& line : lines)
    if (!line.end.empty()) return line.end;
  return "\r\n";
}

// The time credits plus the added minutes; nothing when the line holds
// something else than a whole number, which then stays as the BBS wrote it.
std::optional<std::string> AddedTimeCredits(const std::string& line, int32_t addedMinutes) {
  const std::string trimmed = shared::TrimBlanks(line);
  const std::optional<int32_t> credits =
      trimmed.empty() ? std::optional<int32_t>(0) : shared::ParseWholeNumber(trimmed);
  if (!credits) return std::nullopt;
  const int64_t sum = std::clamp<int64_t>(int64_t{*credits} + addedMinutes, INT32_MIN, INT32_MAX);
  return std::to_string(sum);
}

}  // namespace

std::vector<std::string> RewriteDoorSys(std::string_view original,
                                        std::string_view newSecurityLevel, int32_t addedMinutes) {
  const size_t mark = std::min(original.find('\x1A'), original.size());
  std::vector<TextLine> lines = SplitLines(original.substr(0, mark));

  if (lines.size() < kDoorSysSecurityLevelLine) {
    const std::string end = AddedLineEnd(lines);
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
    lines.resize(kDoorSysSecurityLevelLine, TextLine{"", end});
  }
  TextLine& level = lines[kDoorSysSecurityLevelLine - 1];
  level.text = WithoutControlCharacters(newSecurityLevel);
  // Emptied after a line ended by CR alone, an LF of its own would join
  // that CR as one line end, and the line would be gone.
  if (level.text.empty() && level.end.rfind('\n', 0) == 0 &&
      lines[kDoorSysSecurityLevelLine - 2].end == "\r")
    level.end.insert(0, "\r");
  if (lines.size() >= kDoorSysTimeCreditsLine) {
    std::string& credits = lines[kDoorSysTimeCreditsLine - 1].text;
    if (std::optional<std::string> sum = AddedTimeCredits(credits, addedMinutes)) credits = *sum;
  }

  std::vector<std::string> pieces;
  pieces.reserve(lines.size() + 1);
  for (TextLine& line : lines) pieces.push_back(std::move(line.text) + line.end);
  if (mark < original.size()) pieces.emplace_back(original.substr(mark));
  return pieces;
}

}  // namespace door
