/*
 * Feeds the byte sequences that many terminals send for their keys to the host's decoder and
 * checks the PC key that comes out. KeySequenceState tells whether the bytes so far are complete,
 * need more or cannot be a key sequence, and DecodeKeySequence turns them into a scan code, a
 * character or nothing. Single typed characters and the table of terminfo capabilities are checked
 * on their own. The sequence tables leave out the leading ESC, which the loops put back.
 */
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

using host::PcKey;

// These short forms return optionals so that a table entry compares directly with the decoder's
// result, where an empty one means no key.
std::optional<PcKey> Scan(uint8_t code) { return PcKey::Scan(code); }
std::optional<PcKey> Char(uint8_t code) { return PcKey::Character(code); }
constexpr std::nullopt_t kNothing = std::nullopt;

struct SequenceCase {
  const char* terminal;  // who sends it
  std::string sequence;  // after the ESC
  // Empty where the bytes are well formed or recognizable but stand for no PC key.
  std::optional<PcKey> key;
};

// xterm's modifier parameter is one more than a bit mask of 1 Shift, 2 Alt, 4 Ctrl and 8 Meta. So
// 5 is Ctrl, and 7 is 1 + 2 + 4, Ctrl with Alt, which gives the Alt code 0x9B for Left. Shift is
// dropped where the table has no separate code for it: Shift-Up is plain Up, 0x48, but Shift-F1 is
// 0x54.
TEST(KeyDecoderTest, EachTerminalsEncodingIsThePcKey) {
  // F1 to F10 have consecutive codes from a base for each modifier: 0x3B plain, 0x54 Shift, 0x5E
  // Ctrl and 0x68 Alt. Alt-F4 is thus 0x68 + 3 = 0x6B, and Ctrl-F5 is 0x5E + 4 = 0x62. F11 and F12
  // lie outside these runs, at 0x85 and 0x86 when plain.
  const SequenceCase cases[] = {
      // Home and End.
      {"VT220, PuTTY, tmux, screen, Linux console Home", "[1~", Scan(0x47)},
      {"VT220, PuTTY, tmux, screen, Linux console End", "[4~", Scan(0x4F)},
      {"xterm normal mode Home", "[H", Scan(0x47)},
      {"xterm normal mode End", "[F", Scan(0x4F)},
      {"xterm application mode Home", "OH", Scan(0x47)},
      {"xterm application mode End", "OF", Scan(0x4F)},
      {"rxvt Home", "[7~", Scan(0x47)},
      {"rxvt End", "[8~", Scan(0x4F)},
      // F1-F10.
      {"xterm F1", "OP", Scan(0x3B)},
      {"xterm F4", "OS", Scan(0x3E)},
      {"VT220, rxvt, PuTTY F1", "[11~", Scan(0x3B)},
      {"PuTTY F4", "[14~", Scan(0x3E)},
      {"Linux console F1", "[[A", Scan(0x3B)},
      {"Linux console F5", "[[E", Scan(0x3F)},
      {"F5", "[15~", Scan(0x3F)},
      {"F6", "[17~", Scan(0x40)},
      {"F7", "[18~", Scan(0x41)},
      {"F8", "[19~", Scan(0x42)},
      {"F9", "[20~", Scan(0x43)},
      {"F10", "[21~", Scan(0x44)},
      {"F11", "[23~", Scan(0x85)},
      {"F12", "[24~", Scan(0x86)},
      // Arrows and the editing keys.
      {"xterm normal mode Up", "[A", Scan(0x48)},
      {"xterm normal mode Down", "[B", Scan(0x50)},
      {"xterm normal mode Right", "[C", Scan(0x4D)},
      {"xterm normal mode Left", "[D", Scan(0x4B)},
      {"xterm application mode Up", "OA", Scan(0x48)},
      {"xterm application mode Left", "OD", Scan(0x4B)},
      {"Insert", "[2~", Scan(0x52)},
      {"Delete", "[3~", Scan(0x53)},
      {"PgUp", "[5~", Scan(0x49)},
      {"PgDn", "[6~", Scan(0x51)},
      {"keypad centre", "[E", Scan(0x4C)},
      {"Linux console keypad centre", "[G", Scan(0x4C)},
      {"Shift-Tab", "[Z", Scan(0x0F)},
      // xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl, 9 Meta.
      {"xterm Ctrl-Up", "[1;5A", Scan(0x8D)},
      {"xterm Ctrl-Down", "[1;5B", Scan(0x91)},
      {"xterm Ctrl-Left", "[1;5D", Scan(0x73)},
      {"xterm Ctrl-Right", "[1;5C", Scan(0x74)},
      {"xterm Alt-Up", "[1;3A", Scan(0x98)},
      {"xterm Shift-Up is Up", "[1;2A", Scan(0x48)},
      {"xterm Ctrl-Alt-Left counts as Alt", "[1;7D", Scan(0x9B)},
      {"xterm Meta-Left counts as Alt", "[1;9D", Scan(0x9B)},
      {"xterm Ctrl-Home", "[1;5H", Scan(0x77)},
      {"xterm Ctrl-End", "[1;5F", Scan(0x75)},
      {"xterm Shift-F1", "[1;2P", Scan(0x54)},
      {"xterm Ctrl-F1", "[1;5P", Scan(0x5E)},
      {"xterm Alt-F4", "[1;3S", Scan(0x6B)},
      {"xterm Ctrl-F5", "[15;5~", Scan(0x62)},
      {"xterm Alt-F9", "[20;3~", Scan(0x70)},
      {"xterm Shift-F10", "[21;2~", Scan(0x5D)},
      {"xterm Ctrl-F12", "[24;5~", Scan(0x8A)},
      {"xterm Ctrl-PgUp", "[5;5~", Scan(0x84)},
      {"xterm Ctrl-Delete", "[3;5~", Scan(0x93)},
      {"xterm Shift-Insert is Insert", "[2;2~", Scan(0x52)},
      {"older xterm Ctrl-Up", "O5A", Scan(0x8D)},
      {"older xterm Ctrl-F1", "O5P", Scan(0x5E)},
      {"application mode with modifier", "O1;5P", Scan(0x5E)},
      // rxvt's modifiers.
      {"rxvt Shift-Up", "[a", Scan(0x48)},
      {"rxvt Ctrl-Up", "Oa", Scan(0x8D)},
      {"rxvt Ctrl-Left", "Od", Scan(0x73)},
      {"rxvt Ctrl-Home", "[7^", Scan(0x77)},
      {"rxvt Shift-End", "[8$", Scan(0x4F)},
      {"rxvt Ctrl-F1", "[11^", Scan(0x5E)},
      {"rxvt Shift-F11", "[23$", Scan(0x87)},
      {"rxvt Ctrl-Shift-F2", "[12@", Scan(0x5F)},
      // The numeric keypad in application mode types what it shows.
      {"keypad 0", "Op", Char('0')},
      {"keypad 5", "Ou", Char('5')},
      {"keypad 9", "Oy", Char('9')},
      {"keypad Enter", "OM", Char(13)},
      {"keypad minus", "Om", Char('-')},
      {"keypad star", "Oj", Char('*')},
      // Alt with a key: ESC and the key.
      {"Alt-D", "d", Scan(0x20)},
      {"Alt-D with Shift", "D", Scan(0x20)},
      {"Alt-Q", "q", Scan(0x10)},
      {"Alt-P", "p", Scan(0x19)},
      {"Alt-A", "a", Scan(0x1E)},
      {"Alt-L", "l", Scan(0x26)},
      {"Alt-Z", "z", Scan(0x2C)},
      {"Alt-M", "m", Scan(0x32)},
      {"Alt-1", "1", Scan(0x78)},
      {"Alt-0", "0", Scan(0x81)},
      {"Alt-=", "=", Scan(0x83)},
      {"Alt-! is Alt-1", "!", Scan(0x78)},
      {"Alt-/", "/", Scan(0x35)},
      {"Alt-[ (ESC [ alone)", "[", Scan(0x1A)},
      {"Alt-O (ESC O alone)", "O", Scan(0x18)},
      // Keys without a PC meaning, and sequences that are no keys: nothing.
      {"Alt-Space", " ", kNothing},
      {"F13 (VT220) or Shift-F1 (Linux console)", "[25~", kNothing},
      {"Help (VT220)", "[28~", kNothing},
      {"unnumbered tilde", "[~", kNothing},
      {"unknown number", "[99~", kNothing},
      {"huge number", "[99999999999~", kNothing},
      {"xterm keypad centre with Alt", "[1;3E", kNothing},
      {"focus in", "[I", kNothing},
      {"focus out", "[O", kNothing},
      {"unknown final", "[q", kNothing},
      {"SGR mouse report", "[<0;12;5M", kNothing},
      {"device attributes reply", "[?1;2c", kNothing},
      {"cursor position report is no F3", "[12;40R", kNothing},
      {"bracketed paste start", "[200~", kNothing},
      {"intermediate byte", "[1 q", kNothing},
      {"modifyOtherKeys Ctrl-A", "[27;5;97~", kNothing},
      {"Linux console beyond F5", "[[F", kNothing},
      {"unknown SS3", "OZ", kNothing},
  };
  for (const SequenceCase& c : cases) {
    // ESC is joined at run time because a hex escape takes in every hex digit after it: written as
    // one literal, the d of Alt-D would become part of the escape.
    const std::string sequence = "\x1b" + c.sequence;
    EXPECT_EQ(host::DecodeKeySequence(sequence), c.key) << c.terminal;
  }
}

struct StateCase {
  std::string sequence;  // after the ESC
  host::SequenceState state;
};

// Whoever reads the keyboard needs this to know when to stop collecting bytes. Complete speaks of
// the form only: "[1 q" is complete here, yet it decodes to no key in the table above.
TEST(KeyDecoderTest, TellsWhereASequenceEnds) {
  using State = host::SequenceState;
  // A lone "[" or "O" is incomplete although it may be all that comes: DecodeKeySequence takes the
  // same bytes as Alt-[ and Alt-O. The bytes cannot settle which is meant, so the state only says
  // that more may follow. "[[" also waits for one more letter, as the Linux console sends "[[A"
  // for F1. A "$" ends a sequence only after a number, so "[23$" is complete and "[$" is not.
  const StateCase cases[] = {
      {"", State::kIncomplete},
      {"[", State::kIncomplete},
      {"O", State::kIncomplete},
      {"[1", State::kIncomplete},
      {"[1;", State::kIncomplete},
      {"[1;5", State::kIncomplete},
      {"[1;5A", State::kComplete},
      {"[20~", State::kComplete},
      {"[[", State::kIncomplete},
      {"[[A", State::kComplete},
      {"[[1", State::kBroken},
      {"[23$", State::kComplete},  // rxvt's Shift
      {"[$", State::kIncomplete},  // an intermediate byte before any number
      {"[1 ", State::kIncomplete},
      {"[1 q", State::kComplete},
      {"[1 2", State::kBroken},  // a parameter after an intermediate
      {"O5", State::kIncomplete},
      {"OP", State::kComplete},
      {"O ", State::kBroken},
      {"d", State::kComplete},
      {"\x1b", State::kBroken},  // ESC ESC: the first one was Esc
      {"\r", State::kBroken},
      {"\x7f", State::kBroken},
      {"\xc3", State::kBroken},
      {"[\x1b", State::kBroken},
      {"[1\r", State::kBroken},
      {"[1~x", State::kBroken},
  };
  for (const StateCase& c : cases)
    EXPECT_EQ(host::KeySequenceState("\x1b" + c.sequence), c.state) << c.sequence;
}

// Of the codes tried here only 0 and 127 are translated; the others keep their value, including
// 0x82, which lies beyond ASCII.
TEST(KeyDecoderTest, TypedCharactersAsPcCodes) {
  EXPECT_EQ(host::TypedCharacterKey('a'), PcKey::Character('a'));
  EXPECT_EQ(host::TypedCharacterKey(13), PcKey::Character(13));
  EXPECT_EQ(host::TypedCharacterKey(127), PcKey::Character(8));  // the Backspace of most terminals
  EXPECT_EQ(host::TypedCharacterKey(0), PcKey::Scan(0x03));      // Ctrl-@ is the PC's Ctrl-2
  EXPECT_EQ(host::TypedCharacterKey(0x82), PcKey::Character(0x82));
}

TEST(KeyDecoderTest, TerminfoNamesMapToTheirKeys) {
  // The keys agree with what the escape sequences decode to: kf1 gives 0x3B as "OP" does, kcbt
  // gives 0x0F as "[Z" does, and kent gives character 13 as "OM" does.
  const std::pair<std::string, PcKey> expected[] = {
      {"kf1", PcKey::Scan(0x3B)},   {"kf9", PcKey::Scan(0x43)},  {"kf10", PcKey::Scan(0x44)},
      {"kf12", PcKey::Scan(0x86)},  {"khome", PcKey::Scan(0x47)}, {"kend", PcKey::Scan(0x4F)},
      {"kcub1", PcKey::Scan(0x4B)}, {"kcbt", PcKey::Scan(0x0F)},  {"kent", PcKey::Character(13)},
  };
  for (const auto& [name, key] : expected) {
    std::optional<PcKey> found;
    // Searches the whole table by name. A name that is not there leaves found empty, so the
    // comparison below fails with that name in its message.
    for (const host::KeyCapability& capability : host::TerminfoKeyCapabilities())
      if (name == capability.name) found = capability.key;
    EXPECT_EQ(found, key) << name;
  }
}

}  // namespace
