#pragma once
// The sysop's keyboard as PC keys, read from the terminal's bytes: UTF-8
// characters become their code page 437 codes, escape sequences become the
// function, cursor and Alt keys they stand for (key_decoder.h, and before
// that the terminal's own description), and a sequence that means no PC key
// is taken whole and dropped, so none of its bytes is ever read as typing.
//
// A lone Esc and the start of a sequence begin with the same byte. The
// reader holds an ESC until the next byte or a short delay: what arrives
// with it belongs to it (ESC d is Alt-D, ESC [ 2 0 ~ is F9, ESC ESC [ 2 0 ~
// is Esc and F9), and an ESC that nothing follows in time is the Esc key.
// Time comes in from outside, so any clock drives it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_decoder.h"
#include "host/utf8_translation.h"

namespace host {

// A key sequence of the terminal's own description (terminfo) and its key.
struct TerminalKeySequence {
  std::string bytes;  // starts with ESC
  PcKey key;
};

class KeyReader {
 public:
  // How long a held ESC or unfinished sequence waits for its next byte.
  static constexpr int64_t kSequenceDelayMilliseconds = 50;

  // `terminalSequences` are checked before the common encodings.
  explicit KeyReader(std::vector<TerminalKeySequence> terminalSequences = {});

  // Bytes that arrived from the terminal at `now` (milliseconds of any
  // steady clock). The codes of the keys they complete are appended to
  // *codes: a character, or 0 and a scan code.
  void Feed(std::string_view bytes, int64_t now, std::vector<uint8_t>* codes);
  // The time at which held bytes are decided; empty when none are held.
  std::optional<int64_t> Deadline() const;
  // Decides the held bytes once their deadline has come (nothing before):
  // a lone ESC is Esc, an unfinished sequence is dropped.
  void Expire(int64_t now, std::vector<uint8_t>* codes);

 private:
  void Take(uint8_t byte, std::vector<uint8_t>* codes);
  void TakeInSequence(uint8_t byte, std::vector<uint8_t>* codes);
  void TakeCharacterByte(uint8_t byte, std::vector<uint8_t>* codes);
  // The terminal's own sequences: the key of `held_`, or whether it begins
  // a longer one.
  const TerminalKeySequence* TerminalSequence() const;
  bool BeginsTerminalSequence() const;

  std::vector<TerminalKeySequence> terminalSequences_;
  std::string held_;  // ESC and what followed it so far
  bool skippingLongSequence_ = false;
  int64_t lastByteAt_ = 0;
  Utf8Decoder characters_;
};

}  // namespace host
