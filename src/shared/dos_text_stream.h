#pragma once
// A DOS text file read line by line as it comes, a piece at a time: the
// reading rules of DosTextReader (dos_text.h), with at most one piece and
// one line of the file in memory however long the file is. For the files
// the door shows, which may be any size.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "host/dos_error.h"
#include "shared/dos_text.h"

namespace shared {

class DosTextStream {
 public:
  // Puts up to `capacity` bytes of the file, in order, into `buffer`; 0 at
  // the end of the file.
  using Source = std::function<host::Result<size_t>(uint8_t* buffer, size_t capacity)>;

  static constexpr size_t kPieceSize = 64 * 1024;

  explicit DosTextStream(Source source);

  // True when nothing but (possibly) the end mark is left, or reading failed.
  bool AtEnd() { return position_ >= filled_ && !Fill(); }
  // The next line, cut to 255 characters; empty past the end. It stays as
  // it is until the next call of ReadLine or AtEnd.
  std::string_view ReadLine() {
    // Nearly every line lies in the piece with its line end and the byte
    // after it: it is handed on where it is, without being copied.
    if (position_ + 1 < filled_) {
      const uint8_t* const piece = piece_.get();
      const uint8_t* const from = piece + position_;
      const uint8_t* const end = piece + filled_;
      const uint8_t* const lineEnd = FindLineEnd(from, end);
      if (end - lineEnd >= 2) {
        position_ = static_cast<size_t>(lineEnd - piece) + (*lineEnd == kCr && lineEnd[1] == kLf ? 2 : 1);
        const size_t length = static_cast<size_t>(lineEnd - from);
        return {reinterpret_cast<const char*>(from), length < kShortStringMax ? length : kShortStringMax};
      }
    }
    return ReadLineAcrossPieces();
  }
  // The first failure of the source (kDosOk while there is none); the
  // stream ends at it.
  host::DosError Error() const { return error_; }

 private:
  // ReadLine for a line that may go on into the next piece, or whose line
  // end may: collected in line_.
  std::string_view ReadLineAcrossPieces();
  // The next piece, when the last one is used up; false at the end.
  bool Fill();
  // Past the line end at the read position, if there is one.
  void SkipLineEnd();

  static constexpr uint8_t kCr = 13;
  static constexpr uint8_t kLf = 10;

  Source source_;
  std::unique_ptr<uint8_t[]> piece_;  // kPieceSize bytes, filled_ of them read
  size_t position_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;  // the source gave its last byte, or an end mark came
  host::DosError error_ = host::kDosOk;
  std::array<char, kShortStringMax> line_{};
};

}  // namespace shared
