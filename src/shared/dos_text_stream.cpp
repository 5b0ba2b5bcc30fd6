/*
 * Reads a DOS text piece by piece from a source. Fill replaces the piece only when position_ has
 * reached filled_, and once ended_ is set it asks the source for nothing more. Lines that may
 * cross into another piece are gathered in line_, because the next Fill overwrites the old bytes.
 */
#include "shared/dos_text_stream.h"

#include <algorithm>
#include <cstring>

namespace shared {

namespace {
constexpr uint8_t kEndOfFile = 26;
}  // namespace

DosTextStream::DosTextStream(Source source)
    : source_(std::move(source)), piece_(std::make_unique_for_overwrite<uint8_t[]>(kPieceSize)) {}

bool DosTextStream::Fill() {
  if (position_ < filled_) return true;
  if (ended_) return false;
  position_ = filled_ = 0;
  host::Result<size_t> got = source_(piece_.get(), kPieceSize);
  if (!got) {
    error_ = got.error();
    ended_ = true;
    return false;
  }
  if (*got == 0) {
    ended_ = true;
    return false;
  }
  filled_ = *got;
  // Nothing after the end mark counts, whatever follows it.
  if (const void* mark = std::memchr(piece_.get(), kEndOfFile, filled_)) {
    filled_ = static_cast<size_t>(static_cast<const uint8_t*>(mark) - piece_.get());
    ended_ = true;
  }
  // False when the end mark is the first byte of the piece.
  return filled_ > 0;
}

std::string_view DosTextStream::ReadLineAcrossPieces() {
  size_t kept = 0;
  while (Fill()) {
    const uint8_t* const from = piece_.get() + position_;
    const uint8_t* const end = piece_.get() + filled_;
    const uint8_t* const lineEnd = FindLineEnd(from, end);
    // Once 255 characters are kept, take is 0 and the rest of the line is only passed over.
    const size_t take = std::min(static_cast<size_t>(lineEnd - from), line_.size() - kept);
    std::memcpy(line_.data() + kept, from, take);
    kept += take;
    position_ += static_cast<size_t>(lineEnd - from);
    if (lineEnd < end) break;
  }
  SkipLineEnd();
  return std::string_view(line_.data(), kept);
}

void DosTextStream::SkipLineEnd() {
  if (!Fill()) return;
  const uint8_t c = piece_[position_++];
  // The LF of a CR LF pair may be the first byte of the next piece, hence the Fill between them.
  if (c == kCr && Fill() && piece_[position_] == kLf) ++position_;
}

}  // namespace shared
