#include "host/key_decoder.h"

#include <array>
#include <string_view>


namespace host {

namespace {

constexpr char kEscape = '\x1b';

// The scan codes of a cursor, editing or function key, alone and with each
// modifier. Shift leaves the cursor keys as they are; Alt with the keypad's
// centre has no code.
struct ScanCodes {
  uint8_t plain, shifted, withCtrl, withAlt;
};

constexpr ScanCodes kHome{0x47, 0x47, 0x77, 0x97};
constexpr ScanCodes kUp{0x48, 0x48, 0x8D, 0x98};
constexpr ScanCodes kPageUp{0x49, 0x49, 0x84, 0x99};
constexpr ScanCodes kLeft{0x4B, 0x4B, 0x73, 0x9B};
constexpr ScanCodes kCentre{0x4C, 0x4C, 0x8F, 0};
constexpr ScanCodes kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr ScanCodes kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr ScanCodes kDown{0x50, 0x50, 0x91, 0xA0};
constexpr ScanCodes kPageDown{0x51, 0x51, 0x76, 0xA1};
constexpr ScanCodes kInsert{0x52, 0x52, 0x92, 0xA2};
constexpr ScanCodes kDelete{0x53, 0x53, 0x93, 0xA3};
constexpr ScanCodes kBackTab{0x0F, 0x0F, 0x94, 0xA5};

// F1-F10 in runs of ten, F11 and F12 apart.
constexpr ScanCodes FunctionKey(int number) {
  if (number == 11) return {0x85, 0x87, 0x89, 0x8B};
  if (number == 12) return {0x86, 0x88, 0x8A, 0x8C};
  const auto offset = static_cast<uint8_t>(number - 1);
  return {static_cast<uint8_t>(0x3B + offset), static_cast<uint8_t>(0x54 + offset),
          static_cast<uint8_t>(0x5E + offset), static_cast<uint8_t>(0x68 + offset)};
}

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). The PC
// has one code per key and modifier: Alt (or Meta) counts before Ctrl, Ctrl
// before Shift.
Modifier XtermModifier(int parameter) {
  if (parameter < 2) return Modifier::kNone;
  const int bits = parameter - 1;
  if (bits & (2 | 8)) return Modifier::kAlt;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

std::optional<PcKey> WithModifier(const ScanCodes& codes, Modifier modifier) {
  uint8_t scan = codes.plain;
  switch (modifier) {
    case Modifier::kNone:
      break;
    case Modifier::kShift:
      scan = codes.shifted;
      break;
    case Modifier::kCtrl:
      scan = codes.withCtrl;
      break;
    case Modifier::kAlt:
      scan = codes.withAlt;
      break;
  }
  if (scan == 0) return std::nullopt;
  return PcKey::Scan(scan);
}

// The numbered keys of `ESC [ n ~`: VT220 and xterm, with rxvt's 7 and 8
// for Home and End and PuTTY's and the Linux console's 1 and 4.
const ScanCodes* NumberedKey(int number) {
  static constexpr std::array<ScanCodes, 8> kEditing = {kHome,   kInsert,   kDelete, kEnd,
                                                         kPageUp, kPageDown, kHome,   kEnd};
  static constexpr std::array<ScanCodes, 12> kFunction = {
      FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4),  FunctionKey(5),  FunctionKey(6),
      FunctionKey(7), FunctionKey(8), FunctionKey(9), FunctionKey(10), FunctionKey(11), FunctionKey(12)};
  if (number >= 1 && number <= 8) return &kEditing[number - 1];
  if (number >= 11 && number <= 15) return &kFunction[number - 11];
  if (number >= 17 && number <= 21) return &kFunction[number - 12];
  if (number == 23 || number == 24) return &kFunction[number - 13];
  return nullptr;  // F13 and up mean different keys on different terminals
}

// The keys named by a final letter, in `ESC [ 1 ; m X` and `ESC O X`.
const ScanCodes* LetterKey(char final) {
  static constexpr std::array<ScanCodes, 4> kFunction = {FunctionKey(1), FunctionKey(2),
                                                         FunctionKey(3), FunctionKey(4)};
  switch (final) {
    case 'A':
      return &kUp;
    case 'B':
      return &kDown;
    case 'C':
      return &kRight;
    case 'D':
      return &kLeft;
    case 'H':
      return &kHome;
    case 'F':
      return &kEnd;
    case 'E':
    case 'G':
      return &kCentre;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return &kFunction[final - 'P'];
    default:
      return nullptr;
  }
}

// rxvt's arrows with a lower-case final: Shift in `ESC [ a`, Ctrl in `ESC O a`.
const ScanCodes* RxvtArrow(char final) {
  switch (final) {
    case 'a':
      return &kUp;
    case 'b':
      return &kDown;
    case 'c':
      return &kRight;
    case 'd':
      return &kLeft;
    default:
      return nullptr;
  }
}

// The numeric keypad in application mode (PuTTY and xterm after `ESC =`):
// its keys are what they show.
std::optional<PcKey> KeypadKey(char final) {
  static constexpr std::string_view kFinals = "jklmnopqrstuvwxyXMI";
  static constexpr std::string_view kKeys = "*+,-./0123456789=\r\t";
  const size_t at = kFinals.find(final);
  if (at == std::string_view::npos) return std::nullopt;
  return PcKey::Character(static_cast<uint8_t>(kKeys[at]));
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }

// The numbers of a parameter text "1;5": missing numbers are -1; a
// sub-parameter after ':' is ignored. Empty with *private set for a text
// that starts with one of < = > ? (replies and mouse reports, no keys).
std::vector<int> Parameters(std::string_view text, bool* isPrivate) {
  std::vector<int> numbers;
  *isPrivate = !text.empty() && text[0] >= '<' && text[0] <= '?';
  if (*isPrivate || text.empty()) return numbers;
  int current = -1;
  bool inSubParameter = false;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(current);
      current = -1;
      inSubParameter = false;
    } else if (c == ':') {
      inSubParameter = true;
    } else if (c >= '0' && c <= '9' && !inSubParameter) {
      current = current < 0 ? c - '0' : (current > 9999 ? current : current * 10 + (c - '0'));
    }
  }
  numbers.push_back(current);
  return numbers;
}

int ParameterOr(const std::vector<int>& numbers, size_t index, int fallback) {
  return index < numbers.size() && numbers[index] >= 0 ? numbers[index] : fallback;
}

// `ESC [` parameters, intermediates and a final byte.
std::optional<PcKey> DecodeCsi(std::string_view body) {
  const char final = body.back();
  std::string_view parameterText = body.substr(0, body.size() - 1);
  const size_t intermediates = parameterText.find_first_not_of("0123456789:;<=>?");
  if (intermediates != std::string_view::npos) return std::nullopt;
  bool isPrivate = false;
  const std::vector<int> numbers = Parameters(parameterText, &isPrivate);
  if (isPrivate) return std::nullopt;

  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const ScanCodes* key = NumberedKey(ParameterOr(numbers, 0, -1));
      if (key == nullptr) return std::nullopt;
      // rxvt says the modifier by the final: ^ Ctrl, $ Shift, @ Ctrl-Shift.
      const Modifier modifier = final == '~'   ? XtermModifier(ParameterOr(numbers, 1, 1))
                                : final == '$' ? Modifier::kShift
                                               : Modifier::kCtrl;
      return WithModifier(*key, modifier);
    }
    case 'Z':
      return numbers.empty() ? WithModifier(kBackTab, Modifier::kNone) : std::nullopt;
    default:
      break;
  }
  if (const ScanCodes* arrow = RxvtArrow(final))
    return numbers.empty() ? WithModifier(*arrow, Modifier::kShift) : std::nullopt;
  const ScanCodes* key = LetterKey(final);
  // With parameters only xterm's "1 ; modifier": a cursor report
  // (ESC [ row ; column R) is no F3.
  if (key == nullptr || ParameterOr(numbers, 0, 1) != 1) return std::nullopt;
  return WithModifier(*key, XtermModifier(ParameterOr(numbers, 1, 1)));
}

// `ESC O`, optional digits (an older xterm's modifier) and a final byte.
std::optional<PcKey> DecodeSs3(std::string_view body) {
  const char final = body.back();
  bool isPrivate = false;
  const std::vector<int> numbers = Parameters(body.substr(0, body.size() - 1), &isPrivate);
  if (isPrivate) return std::nullopt;
  const Modifier modifier =
      numbers.empty() ? Modifier::kNone : XtermModifier(ParameterOr(numbers, numbers.size() - 1, 1));
  if (const ScanCodes* key = LetterKey(final)) return WithModifier(*key, modifier);
  if (!numbers.empty()) return std::nullopt;
  if (const ScanCodes* arrow = RxvtArrow(final)) return WithModifier(*arrow, Modifier::kCtrl);
  return KeypadKey(final);
}

// The Linux console's F1-F5: `ESC [ [ A` to `ESC [ [ E`.
std::optional<PcKey> DecodeLinuxFunctionKey(char final) {
  if (final < 'A' || final > 'E') return std::nullopt;
  return WithModifier(FunctionKey(final - 'A' + 1), Modifier::kNone);
}

SequenceState CsiState(std::string_view sequence) {
  // sequence = ESC [ ...
  if (sequence.size() == 2) return SequenceState::kIncomplete;
  if (sequence[2] == '[') {
    if (sequence.size() == 3) return SequenceState::kIncomplete;
    return sequence.size() == 4 && IsFinalByte(sequence[3]) ? SequenceState::kComplete
                                                            : SequenceState::kBroken;
  }
  bool inIntermediates = false;
  for (size_t i = 2; i < sequence.size(); ++i) {
    const char c = sequence[i];
    const bool last = i + 1 == sequence.size();
    // rxvt ends a Shift key with '$' straight after the number.
    if (c == '$' && !inIntermediates && i > 2 && last) return SequenceState::kComplete;
    if (IsFinalByte(c)) return last ? SequenceState::kComplete : SequenceState::kBroken;
    if (IsIntermediateByte(c)) {
      inIntermediates = true;
    } else if (!IsParameterByte(c) || inIntermediates) {
      return SequenceState::kBroken;
    }
  }
  return SequenceState::kIncomplete;
}

SequenceState Ss3State(std::string_view sequence) {
  for (size_t i = 2; i < sequence.size(); ++i) {
    const char c = sequence[i];
    if (IsFinalByte(c)) return i + 1 == sequence.size() ? SequenceState::kComplete
                                                        : SequenceState::kBroken;
    if (!IsParameterByte(c)) return SequenceState::kBroken;
  }
  return SequenceState::kIncomplete;
}

}  // namespace

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

void AppendPcKey(PcKey key, std::vector<uint8_t>* codes) {
  codes->push_back(key.character);
  if (key.character == 0) codes->push_back(key.scanCode);
}

SequenceState KeySequenceState(std::string_view sequence) {
  if (sequence.empty() || sequence[0] != kEscape) return SequenceState::kBroken;
  if (sequence.size() == 1) return SequenceState::kIncomplete;
  switch (sequence[1]) {
    case '[':
      return CsiState(sequence);
    case 'O':
      return Ss3State(sequence);
    default:
      if (sequence[1] < 0x20 || sequence[1] > 0x7E) return SequenceState::kBroken;
      return sequence.size() == 2 ? SequenceState::kComplete : SequenceState::kBroken;
  }
}

std::optional<PcKey> DecodeKeySequence(std::string_view sequence) {
  if (sequence.size() < 2 || sequence[0] != kEscape) return std::nullopt;
  if (sequence.size() == 2) {
    const uint8_t scan = AltScanCode(sequence[1]);
    if (scan == 0) return std::nullopt;
    return PcKey::Scan(scan);
  }
  if (KeySequenceState(sequence) != SequenceState::kComplete) return std::nullopt;
  if (sequence[1] == 'O') return DecodeSs3(sequence.substr(2));
  if (sequence[2] == '[') return DecodeLinuxFunctionKey(sequence[3]);
  return DecodeCsi(sequence.substr(2));
}

PcKey TypedCharacterKey(uint8_t code) {
  if (code == 0) return PcKey::Scan(0x03);
  if (code == 127) return PcKey::Character(8);
  return PcKey::Character(code);
}

std::span<const KeyCapability> TerminfoKeyCapabilities() {
  static const KeyCapability kCapabilities[] = {
      {"kf1", PcKey::Scan(FunctionKey(1).plain)},   {"kf2", PcKey::Scan(FunctionKey(2).plain)},
      {"kf3", PcKey::Scan(FunctionKey(3).plain)},   {"kf4", PcKey::Scan(FunctionKey(4).plain)},
      {"kf5", PcKey::Scan(FunctionKey(5).plain)},   {"kf6", PcKey::Scan(FunctionKey(6).plain)},
      {"kf7", PcKey::Scan(FunctionKey(7).plain)},   {"kf8", PcKey::Scan(FunctionKey(8).plain)},
      {"kf9", PcKey::Scan(FunctionKey(9).plain)},   {"kf10", PcKey::Scan(FunctionKey(10).plain)},
      {"kf11", PcKey::Scan(FunctionKey(11).plain)}, {"kf12", PcKey::Scan(FunctionKey(12).plain)},
      {"khome", PcKey::Scan(kHome.plain)},          {"kend", PcKey::Scan(kEnd.plain)},
      {"kcuu1", PcKey::Scan(kUp.plain)},            {"kcud1", PcKey::Scan(kDown.plain)},
      {"kcub1", PcKey::Scan(kLeft.plain)},          {"kcuf1", PcKey::Scan(kRight.plain)},
      {"kpp", PcKey::Scan(kPageUp.plain)},          {"knp", PcKey::Scan(kPageDown.plain)},
      {"kich1", PcKey::Scan(kInsert.plain)},        {"kdch1", PcKey::Scan(kDelete.plain)},
      {"kcbt", PcKey::Scan(kBackTab.plain)},        {"kent", PcKey::Character('\r')},
  };
  return kCapabilities;
}

uint8_t AltScanCode(char character) {
  // Each key of the main keyboard by its scan code; a shifted symbol is the
  // key it is on.
  struct KeyRow {
    std::string_view plain, shifted;
    uint8_t firstScanCode;
  };
  static constexpr KeyRow kRows[] = {
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
      // Alt with the digit row has codes of its own, after the keypad's.
      {"1234567890-=", "!@#$%^&*()_+", 0x78},
  };
  for (const KeyRow& row : kRows) {
    size_t at = row.plain.find(character);
    if (at == std::string_view::npos) at = row.shifted.find(character);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.firstScanCode + at);
  }
  return 0;
}

}  // namespace host
