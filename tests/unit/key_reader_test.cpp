/*
 * Exercises the key reader, which turns terminal bytes into PC keys: a plain code, or a 0 followed
 * by a scan code. Feed takes bytes with the time they came and appends finished keys; Expire,
 * given a later time, settles what an unfinished sequence has left; Deadline tells when that is
 * due, and is empty when nothing waits. Time is passed in as plain numbers, so no test sleeps. The
 * tests go from single inputs to exact timing, a terminal's own sequences and pseudo-random bytes.
 */
#include "host/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Codes = std::vector<uint8_t>;
using host::KeyReader;
using host::PcKey;

constexpr int64_t kDelay = KeyReader::kSequenceDelayMilliseconds;

// Bytes as one read of the terminal gives them, at a time on the clock.
struct Arrival {
  // Milliseconds. Times within one list must not run backwards, because Read takes the last one as
  // the end.
  int64_t at;
  std::string bytes;
};

struct ReadCase {
  const char* name;
  std::vector<Arrival> arrivals;
  Codes codes;  // after the last arrival and a long pause
};

// Leaves the reader with nothing pending, so one reader can serve several calls whose times start
// at 0 again.
Codes Read(KeyReader& reader, const std::vector<Arrival>& arrivals) {
  Codes codes;
  for (const Arrival& arrival : arrivals) reader.Feed(arrival.bytes, arrival.at, &codes);
  const int64_t end = arrivals.empty() ? 0 : arrivals.back().at;
  reader.Expire(end + 10 * kDelay, &codes);
  EXPECT_FALSE(reader.Deadline());
  return codes;
}

TEST(KeyReaderTest, BytesAsTheyArriveBecomePcKeys) {
  // Literals such as "\xc3" "a" are split because a hex escape swallows following hex digits. The
  // NUL needs the counted constructor, as "\0" would make an empty string.
  const ReadCase cases[] = {
      {"typing", {{0, "ab1\r"}}, {'a', 'b', '1', 13}},
      {"Backspace as DEL", {{0, "\x7f"}}, {8}},
      {"Ctrl-@", {{0, std::string(1, '\0')}}, {0, 0x03}},
      {"UTF-8 letter", {{0, "\xc3\xa9"}}, {0x82}},
      {"UTF-8 letter over two reads", {{0, "\xc3"}, {500, "\xa9"}}, {0x82}},
      {"UTF-8 cut short by a letter", {{0, "\xc3" "a"}}, {'a'}},
      {"stray continuation byte", {{0, "\xa9" "a"}}, {'a'}},
      {"no such character in code page 437", {{0, "\xe2\x82\xac"}}, {}},
      {"F9 in one read", {{0, "\x1b[20~"}}, {0, 0x43}},
      {"Home in tmux", {{0, "\x1b[1~"}}, {0, 0x47}},
      {"F9 over reads within the delay", {{0, "\x1b[2"}, {kDelay - 1, "0~"}}, {0, 0x43}},
      {"Alt-D in one read", {{0, "\x1b" "d"}}, {0, 0x20}},
      {"Alt-D: the letter within the delay", {{0, "\x1b"}, {kDelay - 1, "d"}}, {0, 0x20}},
      {"Esc, then a letter after the delay", {{0, "\x1b"}, {kDelay, "d"}}, {27, 'd'}},
      {"lone Esc", {{0, "\x1b"}}, {27}},
      {"Esc Esc", {{0, "\x1b\x1b"}}, {27, 27}},
      {"Esc and F9 at once", {{0, "\x1b\x1b[20~"}}, {27, 0, 0x43}},
      {"Esc, F9 a little later", {{0, "\x1b"}, {kDelay + 5, "\x1b[20~"}}, {27, 0, 0x43}},
      {"Esc and Enter at once", {{0, "\x1b\r"}}, {27, 13}},
      {"Esc and a UTF-8 letter at once", {{0, "\x1b\xc3\xa9"}}, {27, 0x82}},
      {"ESC [ alone is Alt-[", {{0, "\x1b["}}, {0, 0x1A}},
      {"unknown CSI dropped whole", {{0, "\x1b[99;99q" "x"}}, {'x'}},
      {"unknown SS3 dropped whole", {{0, "\x1bOZ" "x"}}, {'x'}},
      {"mouse report dropped whole", {{0, "\x1b[<0;12;5M" "x"}}, {'x'}},
      {"a key without PC meaning gives nothing", {{0, "\x1b[25~" "x"}}, {'x'}},
      {"sequence broken by Enter", {{0, "\x1b[1\r"}}, {13}},
      {"sequence broken by ESC", {{0, "\x1b[1\x1b[A"}}, {0, 0x48}},
      {"sequence cut short by the delay", {{0, "\x1b[1;"}, {kDelay, "x"}}, {'x'}},
      {"ever so long CSI", {{0, "\x1b[" + std::string(200, '1') + "m" + "x"}}, {'x'}},
      {"long CSI over reads", {{0, "\x1b[" + std::string(40, ';')}, {1, "5A" "x"}}, {'x'}},
      {"long CSI never finished", {{0, "\x1b[" + std::string(40, ';')}, {kDelay, "x"}}, {'x'}},
      {"keys in a row", {{0, "\x1b[A\x1bOB\x1b[1;5D" "q"}}, {0, 0x48, 0, 0x50, 0, 0x73, 'q'}},
  };
  for (const ReadCase& c : cases) {
    // A new reader for each case keeps a half-read sequence out of the next one.
    KeyReader reader;
    EXPECT_EQ(Read(reader, c.arrivals), c.codes) << c.name;
  }
}

TEST(KeyReaderTest, AnEscWaitsTheDelayForWhatFollows) {
  KeyReader reader;
  Codes codes;
  EXPECT_FALSE(reader.Deadline());
  reader.Feed("\x1b", 1000, &codes);
  EXPECT_EQ(reader.Deadline(), 1000 + kDelay);
  // The delay ends exactly at the deadline: one millisecond earlier the Esc is still held back.
  reader.Expire(1000 + kDelay - 1, &codes);
  EXPECT_TRUE(codes.empty());
  reader.Expire(1000 + kDelay, &codes);
  EXPECT_EQ(codes, Codes{27});
  EXPECT_FALSE(reader.Deadline());

  // Each byte of an unfinished sequence gives it the delay again.
  codes.clear();
  reader.Feed("\x1b[", 2000, &codes);
  reader.Feed("2", 2000 + kDelay - 1, &codes);
  // The second read came at 2000 + kDelay - 1, and the full delay counts from there.
  EXPECT_EQ(reader.Deadline(), 2000 + 2 * kDelay - 1);
  // One millisecond before the deadline the final byte completes F9, and the key comes out of Feed
  // without an Expire.
  reader.Feed("0~", 2000 + 2 * kDelay - 2, &codes);
  EXPECT_EQ(codes, (Codes{0, 0x43}));
  EXPECT_FALSE(reader.Deadline());
}

TEST(KeyReaderTest, TheTerminalsOwnSequencesComeFirst) {
  // The Linux console's Shift-Tab (ESC Tab), the ANSI console's Insert
  // (ESC [ L) and a VT52-style Up (ESC A), none of them common encodings.
  KeyReader reader({{"\x1b\t", PcKey::Scan(0x0F)},
                    {"\x1b[L", PcKey::Scan(0x52)},
                    {"\x1b" "A", PcKey::Scan(0x48)},
                    {"\x1b[[5~", PcKey::Scan(0x3F)}});
  EXPECT_EQ(Read(reader, {{0, "\x1b\t"}}), (Codes{0, 0x0F}));
  EXPECT_EQ(Read(reader, {{0, "\x1b[L"}}), (Codes{0, 0x52}));
  EXPECT_EQ(Read(reader, {{0, "\x1b" "A"}}), (Codes{0, 0x48}));
  EXPECT_EQ(Read(reader, {{0, "\x1b" "a"}}), (Codes{0, 0x1E}));  // Alt-A still
  // A longer sequence of the terminal's waits beyond what looks complete.
  EXPECT_EQ(Read(reader, {{0, "\x1b[[5~"}}), (Codes{0, 0x3F}));
  // Shares ESC [ [ with the terminal's own entry above, then departs from it at the A and still
  // gives F1.
  EXPECT_EQ(Read(reader, {{0, "\x1b[[A"}}), (Codes{0, 0x3B}));
  // The common encodings stay.
  EXPECT_EQ(Read(reader, {{0, "\x1b[1~\x1bOH"}}), (Codes{0, 0x47, 0, 0x47}));
}

TEST(KeyReaderTest, AnyBytesGiveWholeKeys) {
  // Whatever arrives, a 0 is always followed by a scan code that is not 0,
  // so a reader never waits for a scan code forever.
  uint32_t seed = 12345;
  // A fixed seed makes a failing run repeatable. The result comes from the middle bits, since the
  // low bits of such a generator repeat after short periods.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  const std::string pieces[] = {"\x1b", "[", "O", "1", ";", "5", "~", "A", "\xc3", "\xa9", "d"};
  for (int run = 0; run < 2000; ++run) {
    KeyReader reader;
    std::vector<Arrival> arrivals;
    int64_t at = 0;
    for (int i = 0; i < 12; ++i) {
      std::string bytes;
      // Counts down to 0 inclusive, so an arrival holds one to four pieces.
      for (int j = next() % 4; j >= 0; --j)
        bytes += next() % 2 ? pieces[next() % std::size(pieces)] : std::string(1, char(next()));
      // The step may be 0 and stays below twice the delay, so time never goes back.
      at += next() % (2 * kDelay);
      arrivals.push_back({at, bytes});
    }
    const Codes codes = Read(reader, arrivals);
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] != 0) continue;
      ASSERT_LT(i + 1, codes.size()) << run;
      ASSERT_NE(codes[i + 1], 0) << run;
      // Steps over the scan code, so that it isn't taken for a key of its own.
      ++i;
    }
  }
}

}  // namespace
