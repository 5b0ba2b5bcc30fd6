#include "host/utf8_translation.h"

#include <array>
#include <cstring>
#include <string_view>

#include "host/cp437.h"

namespace host {

namespace {

// The UTF-8 form of every code, worked out once.
struct OutForm {
  char bytes[3];
  uint8_t length;
};
static_assert(sizeof(OutForm) == 4);

std::array<OutForm, 256> MakeOutForms() {
  std::array<OutForm, 256> forms{};
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const std::string utf8 =
        StaysControlForUtf8(static_cast<uint8_t>(code)) ? std::string(1, c)
                                                        : Cp437ToUtf8(std::string_view(&c, 1));
    OutForm& form = forms[code];
    form.length = static_cast<uint8_t>(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) form.bytes[i] = utf8[i];
  }
  return forms;
}

const std::array<OutForm, 256>& OutForms() {
  static const std::array<OutForm, 256> forms = MakeOutForms();
  return forms;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool StaysControlForUtf8(uint8_t code) {
  switch (code) {
    case 0x00:  // NUL: nothing on the PC screen, nothing on the caller's
    case 0x07:  // BEL
    case 0x08:  // BS
    case 0x09:  // HT
    case 0x0A:  // LF
    case 0x0C:  // FF: the screen clear of a caller without ANSI
    case 0x0D:  // CR
    case 0x1B:  // ESC: every escape sequence is plain ASCII after it
    case 0x7F:  // DEL: erases like BS on the local screen
      return true;
    default:
      return false;
  }
}

void AppendCp437AsUtf8(uint8_t code, std::string* out) {
  const OutForm& form = OutForms()[code];
  out->append(form.bytes, form.length);
}

size_t EncodeCp437AsUtf8(const uint8_t* codes, size_t count, uint8_t* out) {
  const std::array<OutForm, 256>& forms = OutForms();
  uint8_t* at = out;
  for (size_t i = 0; i < count; ++i) {
    // All four bytes of the form go, its length byte last: the next form,
    // or the room's spare byte, takes what lies beyond the form.
    const OutForm& form = forms[codes[i]];
    std::memcpy(at, &form, sizeof form);
    at += form.length;
  }
  return static_cast<size_t>(at - out);
}

std::optional<uint8_t> Utf8Decoder::Take(uint8_t byte) {
  if (continuationsLeft_ == 0) return Start(byte);
  if (!IsContinuation(byte)) {
    // The sequence is broken; the byte that broke it starts afresh.
    continuationsLeft_ = 0;
    return Start(byte);
  }
  character_ = (character_ << 6) | (byte & 0x3F);
  if (--continuationsLeft_ > 0) return std::nullopt;
  return Finish();
}

std::optional<uint8_t> Utf8Decoder::Start(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuationsLeft_ = 1;
    character_ = byte & 0x1F;
    smallest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuationsLeft_ = 2;
    character_ = byte & 0x0F;
    smallest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuationsLeft_ = 3;
    character_ = byte & 0x07;
    smallest_ = 0x10000;
  }
  // A stray continuation byte, C0, C1 and F5-FF are never part of UTF-8.
  return std::nullopt;
}

std::optional<uint8_t> Utf8Decoder::Finish() const {
  const bool surrogate = character_ >= 0xD800 && character_ <= 0xDFFF;
  if (character_ < smallest_ || surrogate || character_ > 0x10FFFF) return std::nullopt;
  // Only a character beyond ASCII gets here; UnicodeToCp437 finds it among
  // the glyphs of 80h-FFh. The glyphs of the control codes are not typed
  // (an arrow would otherwise arrive as Esc or Ctrl-Z).
  return UnicodeToCp437(character_);
}

}  // namespace host
