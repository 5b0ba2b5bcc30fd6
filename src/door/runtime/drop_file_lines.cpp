#include "door/runtime/drop_file_lines.h"

#include "door/runtime/door_context.h"
#include "door/runtime/startup_error.h"
#include "host/host.h"

namespace door {

namespace {

// The whole part of a count with a fraction ("2225.78" gives "2225"); text
// without a point as it is; none when the point has no digits on either side.
std::optional<std::string> WholePart(const std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  const std::string fraction = text.substr(point + 1);
  // The part before the point is not checked here: "x.5" gives "x", left for the number parse in
  // WholeSeconds to refuse.
  if (point == 0 || fraction.empty() || fraction.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return text.substr(0, point);
}

}  // namespace

int16_t Low16(int32_t value) {
  // Higher bits are dropped: 40000 gives -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

std::string DropFileLines::Text() {
  if (failed_) return {};
  return reader_.ReadLine();
}

int32_t DropFileLines::Number() {
  if (failed_) return 0;
  const std::optional<int32_t> value = reader_.ReadNumber();
  if (!value) {
    failed_ = true;
    return 0;
  }
  return *value;
}

int16_t DropFileLines::Number16() { return Low16(Number()); }

int32_t DropFileLines::WholeSeconds() {
  if (failed_) return 0;
  std::optional<std::string> text = reader_.ReadNumberText();
  if (text) text = WholePart(*text);
  std::optional<int32_t> value;
  // Empty number text counts as 0 seconds, not as a failure.
  if (text) value = text->empty() ? 0 : shared::ParseWholeNumber(*text);
  if (!value) {
    failed_ = true;
    return 0;
  }
  return *value;
}

int16_t DropFileLines::PortDigit() {
  const std::string line = Text();
  // The length is tested first because line[3] needs four characters; "COM1:" gives 1.
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<int16_t>(line[3] - '0');
}

// After a failure the line reads as empty, so a test for non-empty text is false.
bool DropFileLines::Flag(std::string_view expected) { return Text() == expected; }

void DropFileLines::Skip(int lines) {
  for (int i = 0; i < lines && !failed_; ++i) reader_.SkipLine();
}

void DropFileError(DoorContext& door, std::string_view lead, std::string_view text) {
  std::string line(lead);
  line += shared::UpperCaseText(door.session.DropPath);
  line += text;
  StartupError(door, line);
}

std::unique_ptr<host::File> OpenDropFile(DoorContext& door, std::string_view name,
                                         std::string_view notFoundText) {
  host::Result<std::unique_ptr<host::File>> file =
      door.host.Files().Open(door.session.DropPath + std::string(name), host::OpenMode::kRead);
  // Only a regular file is a drop file: a FIFO or a device (a link to
  // /dev/zero) is not found.
  if (!file || !(*file)->IsRegular())
    DropFileError(door, kNotFoundLead, notFoundText);
  return std::move(*file);
}

}  // namespace door
