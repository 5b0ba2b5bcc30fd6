// The UTF-8 caller's line: every PC code out as one glyph (or as the control
// it is), the caller's UTF-8 in as PC codes, and where the translation sits
// between the port driver and the telnet layer.

#include "host/line_utf8.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host/line_stream.h"
#include "host/utf8_translation.h"

namespace {

using namespace std::string_view_literals;

// Code page 437 as a PC shows it, 16 codes a row. The codes that stay
// controls for a UTF-8 caller stand as themselves: NUL, BEL, BS, HT, LF, FF,
// CR, ESC and DEL.
constexpr std::string_view kCodeChart[16] = {
    "\x00☺☻♥♦♣♠\a\b\t\n♂\f\r♫☼"sv, "►◄↕‼¶§▬↨↑↓→\x1b∟↔▲▼"sv, " !\"#$%&'()*+,-./"sv,
    "0123456789:;<=>?"sv,           "@ABCDEFGHIJKLMNO"sv,        "PQRSTUVWXYZ[\\]^_"sv,
    "`abcdefghijklmno"sv,           "pqrstuvwxyz{|}~\x7f"sv,     "ÇüéâäàåçêëèïîìÄÅ"sv,
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"sv,           "áíóúñÑªº¿⌐¬½¼¡«»"sv,        "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"sv,
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"sv,           "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"sv,        "αßΓπΣσµτΦΘΩδ∞φε∩"sv,
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"sv,
};

// The characters of one chart row, each as its UTF-8 bytes.
std::vector<std::string> ChartRow(int row) {
  const std::string_view text = kCodeChart[row];
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.emplace_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::string Out(uint8_t code) {
  std::string utf8;
  host::AppendCp437AsUtf8(code, &utf8);
  return utf8;
}

TEST(Utf8TranslationTest, EveryCodeGoesOutAsItsGlyphOrAsTheControlItIs) {
  for (int row = 0; row < 16; ++row) {
    const std::vector<std::string> characters = ChartRow(row);
    ASSERT_EQ(characters.size(), 16u) << "chart row " << row;
    for (int column = 0; column < 16; ++column) {
      const uint8_t code = static_cast<uint8_t>(row * 16 + column);
      EXPECT_EQ(Out(code), characters[column]) << "code " << int(code);
    }
  }
}

// Many codes at once come out as the same codes one at a time, whatever
// forms (one, two or three bytes) stand side by side.
TEST(Utf8TranslationTest, ManyCodesAtOnceAsOneAtATime) {
  std::vector<uint8_t> codes;
  for (int round = 0; round < 3; ++round)
    for (int code = 0; code < 256; ++code) codes.push_back(static_cast<uint8_t>((code * (round * 2 + 1)) % 256));
  for (size_t from = 0; from < 40; ++from) {
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, size_t{17}, codes.size() - from}) {
      std::string expected;
      for (size_t i = from; i < from + count; ++i) expected += Out(codes[i]);
      std::vector<uint8_t> out(host::kUtf8FormsRoom(count));
      const size_t length = host::EncodeCp437AsUtf8(codes.data() + from, count, out.data());
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), expected)
          << count << " codes from " << from;
    }
  }
}

TEST(Utf8TranslationTest, TheControlsKeptAreThoseTheLocalScreenActsOn) {
  std::string kept;
  for (int code = 0; code < 256; ++code)
    if (host::StaysControlForUtf8(static_cast<uint8_t>(code))) kept.push_back(static_cast<char>(code));
  EXPECT_EQ(kept, std::string("\x00\a\b\t\n\f\r\x1b\x7f", 9));
}

// What a UTF-8 caller's bytes become, read by read.
std::string Decode(const std::vector<std::string>& reads, std::vector<std::string>* perRead = nullptr) {
  host::Utf8Decoder decoder;
  std::string all;
  for (const std::string& read : reads) {
    std::string codes;
    for (char c : read)
      if (const std::optional<uint8_t> code = decoder.Take(static_cast<uint8_t>(c)))
        codes.push_back(static_cast<char>(*code));
    if (perRead) perRead->push_back(codes);
    all += codes;
  }
  return all;
}

struct InputCase {
  const char* name;
  std::vector<std::string> reads;
  std::string codes;
};

TEST(Utf8TranslationTest, TheCallersUtf8BecomesPcCodes) {
  const InputCase table[] = {
      {"ASCII", {"Hello, B\r"}, "Hello, B\r"},
      {"controls, keys' escape sequences, XON and XOFF", {"\x1b[A\b\x11\x13\x7f"}, "\x1b[A\b\x11\x13\x7f"},
      {"two-byte letters", {"éüñÇ£"}, "\x82\x81\xA4\x80\x9C"},
      {"a no-break space", {"\u00a0"}, "\xFF"},
      {"three-byte glyphs", {"░═■₧ⁿ"}, "\xB0\xCD\xFE\x9E\xFC"},
      {"a letter without a PC form", {"aőb"}, "ab"},
      {"a sign without a PC form", {"1€2"}, "12"},
      {"a glyph of a control code is never that control", {"☺←♪"}, ""},
      {"a C1 control in UTF-8", {"\xC2\x85x"}, "x"},
      {"four bytes, beyond the PC's set", {"a😀b"}, "ab"},
      {"a lead byte broken by ASCII", {"\xC3" "A"}, "A"},
      {"a three-byte sequence broken after two", {"\xE2\x96" "x"}, "x"},
      {"a lead byte broken by another lead", {"\xC3\xC3\xA9"}, "\x82"},
      {"stray continuation bytes", {"\x80\xBF" "a\xA9"}, "a"},
      {"overlong forms", {"\xC0\xAF\xC1\xBF\xE0\x80\xAF\xF0\x80\x80\xAF" "!"}, "!"},
      {"a surrogate", {"\xED\xA0\x80" "z"}, "z"},
      {"beyond U+10FFFF", {"\xF4\x90\x80\x80\xF5\x80" "q"}, "q"},
      {"bytes UTF-8 never uses", {"\xFE\xFF" "k"}, "k"},
      {"cut off at the end", {"ab\xE2\x96"}, "ab"},
      {"split across two reads, two bytes", {"\xC3", "\xA9"}, "\x82"},
      {"split across two reads, three bytes", {"x\xE2", "\x96\x91y"}, "x\xB0y"},
      {"split after the second of three", {"\xE2\x95", "\x90"}, "\xCD"},
  };
  for (const InputCase& c : table) EXPECT_EQ(Decode(c.reads), c.codes) << c.name;
}

TEST(Utf8TranslationTest, ASplitCharacterArrivesWithItsLastByteAndNotBefore) {
  std::vector<std::string> perRead;
  Decode({"a\xE2", "\x96", "\x91"}, &perRead);
  EXPECT_EQ(perRead, (std::vector<std::string>{"a", "", "\xB0"}));
}

TEST(Utf8TranslationTest, EveryPcGlyphAbove127ComesBackAsItsCode) {
  for (int code = 0x80; code < 256; ++code)
    EXPECT_EQ(Decode({Out(static_cast<uint8_t>(code))}), std::string(1, static_cast<char>(code)))
        << "code " << code;
}

// A backend that records what was sent and lets the test deliver reads.
class RecordingLine : public host::SerialLine {
 public:
  explicit RecordingLine(std::string* sent) : sent_(sent) {}
  void StartReceiving(std::function<void(uint8_t)> onByte) override { onByte_ = std::move(onByte); }
  void StopReceiving() override {}
  void Send(uint8_t byte) override { sent_->push_back(static_cast<char>(byte)); }
  void SendBytes(const uint8_t* bytes, size_t count) override {
    sent_->append(reinterpret_cast<const char*>(bytes), count);
  }
  void Flush() override {}
  bool Carrier() override { return true; }
  bool ClearToSend() override { return true; }
  bool TransmitterEmpty() override { return true; }
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  void SetDivisor(uint16_t) override {}
  void SetLineControl(uint8_t) override {}

  void Deliver(const std::string& bytes) {
    for (char c : bytes) onByte_(static_cast<uint8_t>(c));
  }

 private:
  std::string* sent_;
  std::function<void(uint8_t)> onByte_;
};

struct WrappedLine {
  explicit WrappedLine(bool translating) {
    auto backend = std::make_unique<RecordingLine>(&sent);
    raw = backend.get();
    line = std::make_unique<host::Utf8Line>(std::move(backend), translating);
    line->StartReceiving([this](uint8_t code) { received.push_back(static_cast<char>(code)); });
  }
  void SendText(const std::string& text) {
    line->SendBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  std::string sent, received;
  RecordingLine* raw = nullptr;
  std::unique_ptr<host::Utf8Line> line;
};

TEST(Utf8LineTest, EscapeSequencesGoOutUntouchedAroundTheGlyphs) {
  WrappedLine wrapped(true);
  wrapped.SendText("\x1b[0;1;33;40m\xC9\xCD\xBB\x1b[2;5H\xFE \x03\r\n");
  wrapped.line->Send(0xB1);
  EXPECT_EQ(wrapped.sent, "\x1b[0;1;33;40m╔═╗\x1b[2;5H■ ♥\r\n▒");
}

// A text longer than the line translates at once goes out whole, in order.
TEST(Utf8LineTest, ALongTextGoesOutWhole) {
  WrappedLine wrapped(true);
  std::string text, expected;
  for (int i = 0; i < 1000; ++i) {
    const uint8_t code = static_cast<uint8_t>(i * 7 % 256);
    text.push_back(static_cast<char>(code));
    expected += Out(code);
  }
  wrapped.SendText(text);
  EXPECT_EQ(wrapped.sent, expected);
}

TEST(Utf8LineTest, UntilSwitchedOnBothDirectionsAreUnchanged) {
  WrappedLine wrapped(false);
  wrapped.SendText("\xC9\xCD");
  wrapped.line->Send(0xFE);
  wrapped.raw->Deliver("\xC3\xA9\xC3");
  EXPECT_EQ(wrapped.sent, "\xC9\xCD\xFE");
  EXPECT_EQ(wrapped.received, "\xC3\xA9\xC3");

  // A sequence begun before the switch counts for nothing after it.
  wrapped.line->SetTranslating(true);
  EXPECT_TRUE(wrapped.line->Translating());
  wrapped.raw->Deliver("\xA9\xC3\xA9");
  wrapped.SendText("\xC9");
  EXPECT_EQ(wrapped.received, "\xC3\xA9\xC3\x82");
  EXPECT_EQ(wrapped.sent, "\xC9\xCD\xFE╔");
}

// The telnet layer lies below the translation: commands are taken out of
// the caller's bytes before they are decoded, even in the middle of a
// character, and the door's 255 (a no-break space) leaves as UTF-8, which
// never holds a 255 to double.
TEST(Utf8LineTest, TelnetCommandsComeOffBeforeTheCallersCharactersAreDecoded) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int client = pair[1];

  std::mutex lock;
  std::condition_variable arrived;
  std::string received;
  host::StreamLine::Options options;
  options.readFd = options.writeFd = pair[0];
  options.closeOnEnd = true;
  options.telnet = true;
  host::Utf8Line line(std::make_unique<host::StreamLine>(options, [] {}), true);
  line.StartReceiving([&](uint8_t code) {
    std::lock_guard<std::mutex> hold(lock);
    received.push_back(static_cast<char>(code));
    arrived.notify_all();
  });

  // é cut by a telnet NOP, then ü cut by a refused option request.
  const std::string typed = "\xC3\xFF\xF1\xA9-\xC3\xFF\xFD\x18\xBC.";
  ASSERT_EQ(write(client, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  {
    std::unique_lock<std::mutex> hold(lock);
    arrived.wait_for(hold, std::chrono::seconds(10), [&] { return received.size() >= 4; });
  }
  EXPECT_EQ(received, "\x82-\x81.");

  line.Send(0xFF);
  line.Flush();
  line.StopReceiving();
  std::string peer;
  char buffer[512];
  ssize_t n;
  shutdown(pair[0], SHUT_WR);
  while ((n = read(client, buffer, sizeof buffer)) > 0) peer.append(buffer, static_cast<size_t>(n));
  close(client);
  // Among the greeting and the answer to the option request: the glyph, and
  // no doubled 255.
  EXPECT_NE(peer.find("\u00a0"), std::string::npos);
  EXPECT_EQ(peer.find("\xFF\xFF"), std::string::npos);
}

}  // namespace
