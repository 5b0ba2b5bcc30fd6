#pragma once
// Code page 437, the PC's character set, as Unicode: every one of the 256
// codes has a glyph (01h-1Fh and 7Fh their graphic shapes, 00h a blank), so
// that any screen cell can be shown on a Unicode terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

char32_t Cp437ToUnicode(uint8_t code);

// The code whose glyph is `character`, for text typed on a Unicode keyboard:
// ASCII stands for itself (control characters included), other characters
// match the glyphs of 80h-FFh. Empty when code page 437 has no such glyph.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// CP437 text as UTF-8, every code by its glyph.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace host
