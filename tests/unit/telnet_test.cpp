/*
 * Feeds bytes through host::TelnetFilter and checks the two streams that come out: data for the
 * door and replies for the client. The filter keeps its state between bytes and between calls, so
 * a command or a line end may be split across reads, and an option's answer depends on what was
 * offered or agreed before. Greeting makes the first offers; Escape works the other way, on bytes
 * going out.
 */
#include "host/line_telnet.h"

#include <gtest/gtest.h>

namespace {

using host::TelnetFilter;

constexpr char IAC = '\xFF', DONT = '\xFE', DO = '\xFD', WONT = '\xFC', WILL = '\xFB', SB = '\xFA',
               SE = '\xF0';

struct Decoded {
  std::string data, replies;
};

// Returns only what this call produced, while the filter carries its state on to the next one.
Decoded Feed(TelnetFilter& filter, const std::string& bytes) {
  Decoded out;
  for (char c : bytes) filter.Receive(static_cast<uint8_t>(c), &out.data, &out.replies);
  return out;
}

struct Case {
  const char* name;
  std::string input;
  std::string data;
  std::string replies;
};

TEST(TelnetFilterTest, ReceivedStream) {
  // Strings holding a NUL are joined from pieces, because a literal passed to std::string ends at
  // its first NUL. The literal "a\xFF" "b" is split because b would otherwise be read as another
  // hex digit.
  const Case table[] = {
      {"plain text", "Hello", "Hello", ""},
      {"IAC IAC is 255", std::string("a") + IAC + IAC + "b", "a\xFF" "b", ""},
      {"CR NUL is one CR", std::string("x\r") + '\0' + "y", "x\ry", ""},
      {"CR LF is one CR", "x\r\ny", "x\ry", ""},
      {"lone CR stays", "x\ry", "x\ry", ""},
      {"CR CR NUL is two CRs", std::string("\r\r") + '\0', "\r\r", ""},
      {"LF alone stays", "a\nb", "a\nb", ""},
      {"NUL alone stays", std::string("a") + '\0', std::string("a") + '\0', ""},
      {"NOP, GA and AYT are consumed", std::string("a") + IAC + '\xF1' + IAC + '\xF9' + IAC +
                                           '\xF6' + "b",
       "ab", ""},
      {"subnegotiation is consumed",
       std::string("a") + IAC + SB + '\x18' + '\0' + "VT100" + IAC + SE + "b", "ab", ""},
      {"IAC IAC inside a subnegotiation does not end it",
       std::string("a") + IAC + SB + '\x1F' + IAC + IAC + "zz" + IAC + SE + "b", "ab", ""},
      {"an option the door cannot do is refused", std::string("a") + IAC + DO + '\x18' + "b", "ab",
       std::string() + IAC + WONT + '\x18'},
      {"an option the client offers is refused", std::string() + IAC + WILL + '\x1F',
       "", std::string() + IAC + DONT + '\x1F'},
      {"the client's echo is refused", std::string() + IAC + WILL + '\x01', "",
       std::string() + IAC + DONT + '\x01'},
      {"binary is agreed both ways", std::string() + IAC + DO + '\0' + IAC + WILL + '\0', "",
       std::string() + IAC + WILL + '\0' + IAC + DO + '\0'},
      {"DONT and WONT of what is off need no answer",
       std::string() + IAC + DONT + '\x18' + IAC + WONT + '\x18', "", ""},
      {"a command split from its option", std::string() + IAC + DO, "", ""},
  };
  for (const Case& c : table) {
    // A new filter for each case: the last one ends in the middle of a command, and the binary
    // case leaves options switched on.
    TelnetFilter filter;
    const Decoded got = Feed(filter, c.input);
    EXPECT_EQ(got.data, c.data) << c.name;
    EXPECT_EQ(got.replies, c.replies) << c.name;
  }
}

TEST(TelnetFilterTest, CrAtTheEndOfOneReadAndNulAtTheStartOfTheNext) {
  TelnetFilter filter;
  // The CR is not held back to see what follows; the filter remembers it and drops the NUL when
  // that arrives.
  EXPECT_EQ(Feed(filter, "ok\r").data, "ok\r");  // Enter reaches the door at once
  EXPECT_EQ(Feed(filter, std::string(1, '\0') + "n").data, "n");
}

TEST(TelnetFilterTest, GreetingOffersCharacterModeAndAnswersAreNotAnsweredAgain) {
  TelnetFilter filter;
  // Option 1 is echo and option 3 is suppress go-ahead, which is offered in one direction and
  // requested in the other.
  EXPECT_EQ(filter.Greeting(), std::string() + IAC + WILL + '\x01' + IAC + WILL + '\x03' + IAC +
                                   DO + '\x03');
  // The client agrees to everything: no further replies, no loop.
  const Decoded agreed =
      Feed(filter, std::string() + IAC + DO + '\x01' + IAC + DO + '\x03' + IAC + WILL + '\x03');
  EXPECT_EQ(agreed.replies, "");
  // Asked again for what is already on: still quiet.
  EXPECT_EQ(Feed(filter, std::string() + IAC + DO + '\x01').replies, "");
  // Switched off by the client: confirmed once.
  EXPECT_EQ(Feed(filter, std::string() + IAC + DONT + '\x01').replies,
            std::string() + IAC + WONT + '\x01');
  EXPECT_EQ(Feed(filter, std::string() + IAC + DONT + '\x01').replies, "");
}

TEST(TelnetFilterTest, RefusedOffersGetNoAnswer) {
  TelnetFilter filter;
  // Called for its effect on the filter: the DONT and WONT below then settle open offers, unlike
  // the DONT after an agreement above, which is confirmed.
  filter.Greeting();
  const Decoded refused = Feed(filter, std::string() + IAC + DONT + '\x01' + IAC + WONT + '\x03');
  EXPECT_EQ(refused.replies, "");
  EXPECT_EQ(refused.data, "");
}

TEST(TelnetFilterTest, OutputDoubles255Only) {
  std::string out;
  for (uint8_t byte : {uint8_t{'A'}, uint8_t{255}, uint8_t{13}, uint8_t{0}, uint8_t{254}})
    TelnetFilter::Escape(byte, &out);
  // 255 is doubled because a single one would start a command; CR goes out with no NUL added.
  EXPECT_EQ(out, std::string("A\xFF\xFF\r") + '\0' + '\xFE');
}

}  // namespace
