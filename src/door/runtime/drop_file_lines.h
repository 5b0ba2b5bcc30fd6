#pragma once
// What the drop-file readers share: reading a text drop file line by line
// with its three kinds of reads and the flag test, and the form of their
// error lines.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_system.h"
#include "shared/dos_text.h"

namespace door {

struct DoorContext;

// The lines of one text drop file. Once a read has failed, every later read
// gives empty text or 0 without looking at the file.
class DropFileLines {
 public:
  DropFileLines() = default;
  explicit DropFileLines(shared::DosTextReader reader) : reader_(std::move(reader)) {}

  // The whole line (up to 255 characters).
  std::string Text();
  // A whole number by the number rule, then the rest of its line skipped;
  // anything that is not a number is a read error (and gives 0).
  int32_t Number();
  // The same, its low 16 bits.
  int16_t Number16();
  // A count of seconds by the number rule, where a fraction after a point
  // ("2225.78", as WWIV 5 writes the time left) is dropped: the whole
  // seconds before it. Anything else that is not a number is a read error.
  int32_t WholeSeconds();
  // The fourth character of the line as a digit ("COM2" gives 2); anything
  // else, or a shorter line, gives 0.
  int16_t PortDigit();
  // True when the whole line is exactly `expected`.
  bool Flag(std::string_view expected);
  void Skip(int lines = 1);

  // A read of the file itself failed (before any line was looked at).
  void MarkFailed() { failed_ = true; }
  bool Failed() const { return failed_; }

 private:
  shared::DosTextReader reader_;
  bool failed_ = false;
};

// The low 16 bits of a whole number, taken as signed.
int16_t Low16(int32_t value);

// A drop-file error line: `lead` + the drop path in capitals + `text`, in
// the form of the start-up errors. Ends the program with exit code 0.
[[noreturn]] void DropFileError(DoorContext& door, std::string_view lead, std::string_view text);

// The leads of the readers' error lines: a file not found, one that could
// not be read.
inline constexpr char kNotFoundLead[] = " ERROR: ";
inline constexpr char kReadLead[] = " ERROR reading from file: ";

// The drop file DropPath + `name`, opened once and for reading only: the
// door never writes a drop file, so one it may only read (the BBS user's
// 0644 file) is found. A file that does not open, or is no regular file,
// is not found: the error line kNotFoundLead + `notFoundText` ends the
// program.
std::unique_ptr<host::File> OpenDropFile(DoorContext& door, std::string_view name,
                                         std::string_view notFoundText);

}  // namespace door
