#include "host/key_reader.h"

#include <utility>

namespace host {

namespace {

constexpr uint8_t kEscape = 27;
// Longer than any key sequence: what goes on beyond this is skipped up to
// its final byte.
constexpr size_t kLongestSequence = 32;

void AppendIfKey(std::optional<PcKey> key, std::vector<uint8_t>* codes) {
  if (key) AppendPcKey(*key, codes);
}

}  // namespace

KeyReader::KeyReader(std::vector<TerminalKeySequence> terminalSequences)
    : terminalSequences_(std::move(terminalSequences)) {}

void KeyReader::Feed(std::string_view bytes, int64_t now, std::vector<uint8_t>* codes) {
  // What was held has waited its time before these bytes came.
  Expire(now, codes);
  for (char c : bytes) Take(static_cast<uint8_t>(c), codes);
  lastByteAt_ = now;
}

std::optional<int64_t> KeyReader::Deadline() const {
  if (held_.empty() && !skippingLongSequence_) return std::nullopt;
  return lastByteAt_ + kSequenceDelayMilliseconds;
}

void KeyReader::Expire(int64_t now, std::vector<uint8_t>* codes) {
  const std::optional<int64_t> deadline = Deadline();
  if (!deadline || now < *deadline) return;
  skippingLongSequence_ = false;
  if (held_.empty()) return;
  if (const TerminalKeySequence* own = TerminalSequence()) {
    AppendPcKey(own->key, codes);
  } else if (held_.size() == 1) {
    codes->push_back(kEscape);
  } else if (held_.size() == 2 || KeySequenceState(held_) == SequenceState::kComplete) {
    // ESC [ or ESC O alone: Alt with that key.
    AppendIfKey(DecodeKeySequence(held_), codes);
  }
  // Otherwise a sequence cut short: dropped.
  held_.clear();
}

void KeyReader::Take(uint8_t byte, std::vector<uint8_t>* codes) {
  if (skippingLongSequence_) {
    if (byte >= 0x20 && byte <= 0x7E) {
      if (IsFinalByte(static_cast<char>(byte))) skippingLongSequence_ = false;
      return;
    }
    skippingLongSequence_ = false;
  }
  if (!held_.empty()) {
    TakeInSequence(byte, codes);
    return;
  }
  if (byte == kEscape) {
    characters_ = Utf8Decoder();  // a character cut short
    held_.push_back(static_cast<char>(byte));
    return;
  }
  TakeCharacterByte(byte, codes);
}

void KeyReader::TakeInSequence(uint8_t byte, std::vector<uint8_t>* codes) {
  held_.push_back(static_cast<char>(byte));
  if (const TerminalKeySequence* own = TerminalSequence()) {
    AppendPcKey(own->key, codes);
    held_.clear();
    return;
  }
  if (BeginsTerminalSequence()) return;
  switch (KeySequenceState(held_)) {
    case SequenceState::kIncomplete:
      if (held_.size() >= kLongestSequence) {
        held_.clear();
        skippingLongSequence_ = true;
      }
      return;
    case SequenceState::kComplete:
      AppendIfKey(DecodeKeySequence(held_), codes);
      held_.clear();
      return;
    case SequenceState::kBroken:
      // The byte starts something new. Before it: a lone Esc, or a
      // sequence cut short, dropped.
      held_.pop_back();
      if (held_.size() == 1) codes->push_back(kEscape);
      held_.clear();
      Take(byte, codes);
      return;
  }
}

void KeyReader::TakeCharacterByte(uint8_t byte, std::vector<uint8_t>* codes) {
  if (const std::optional<uint8_t> code = characters_.Take(byte))
    AppendPcKey(TypedCharacterKey(*code), codes);
}

const TerminalKeySequence* KeyReader::TerminalSequence() const {
  for (const TerminalKeySequence& own : terminalSequences_)
    if (own.bytes == held_) return &own;
  return nullptr;
}

bool KeyReader::BeginsTerminalSequence() const {
  for (const TerminalKeySequence& own : terminalSequences_)
    if (own.bytes.size() > held_.size() && own.bytes.compare(0, held_.size(), held_) == 0)
      return true;
  return false;
}

}  // namespace host
