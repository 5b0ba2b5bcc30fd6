#pragma once
// The translation between the door's characters (code page 437) and a
// caller whose terminal speaks UTF-8. Out: each code becomes its PC glyph,
// except the codes that the door and the local screen use as controls (NUL,
// BEL, BS, HT, LF, FF, CR, ESC, DEL), which stay as they are, so escape
// sequences, line ends and erasing work as on a PC terminal and every code
// takes one cell. In: UTF-8 typed by the caller becomes the code of the same
// character; what code page 437 cannot show becomes nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// True for the codes that go to a UTF-8 caller unchanged, as controls.
bool StaysControlForUtf8(uint8_t code);

// Appends the UTF-8 form of one code for the caller (1 to 3 bytes).
void AppendCp437AsUtf8(uint8_t code, std::string* out);
// The UTF-8 forms of `count` codes one after the other into `out`, which
// has room for kUtf8FormsRoom(count) bytes (the byte after the last form
// may be written too); the number of bytes of the forms.
inline constexpr size_t kUtf8FormsRoom(size_t count) { return 3 * count + 1; }
size_t EncodeCp437AsUtf8(const uint8_t* codes, size_t count, uint8_t* out);

// Reads the caller's UTF-8 byte by byte, across reads. A character comes out
// whole when its last byte arrives, as the one code of the same glyph, or
// not at all when code page 437 has no such glyph (never as several keys).
// A broken sequence (a lead byte not followed by its continuation bytes, a
// stray continuation byte, an overlong form, a surrogate, a byte that UTF-8
// never uses) is dropped; the byte that broke it counts on its own.
class Utf8Decoder {
 public:
  std::optional<uint8_t> Take(uint8_t byte);

 private:
  std::optional<uint8_t> Start(uint8_t byte);
  std::optional<uint8_t> Finish() const;

  int continuationsLeft_ = 0;
  char32_t character_ = 0;
  char32_t smallest_ = 0;  // the least character of this length (overlong below)
};

}  // namespace host
