#pragma once
// A deterministic stream of typical door output: menus and text in the
// caller's colours, full-screen ANSI art in CP437 blocks with cursor
// positioning, status updates with saved cursors and line clears, and the
// clears between screens. Bytes 80h-9Fh never occur, so a terminal in
// 8-bit mode reads the same stream as printable text and ANSI sequences.

#include <cstddef>
#include <string>

namespace bench {

std::string MakeDoorStream(size_t size);

// A display file of at most `size` bytes, as a board shows its callers:
// screens of coloured block art and paragraphs of text, every line ending
// in CR LF and shorter than 255 characters, so the door sends every byte.
std::string MakeDisplayFile(size_t size);

// A plain text of `size` bytes: lines of words ending in CR LF, as a door
// shows a text file to its caller.
std::string MakeDoorText(size_t size);

}  // namespace bench
