// The key reader over arbitrary terminal bytes arriving at arbitrary times,
// with and without sequences of the terminal's own: what it gives is always
// whole PC keys (a 0 is followed by a scan code that is not 0), and once
// the delay has passed nothing is held.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/key_reader.h"

namespace {

bool WholeKeys(const std::vector<uint8_t>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != 0) continue;
    if (i + 1 == codes.size() || codes[i + 1] == 0) return false;
    ++i;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  std::vector<host::TerminalKeySequence> own;
  if (provider.ConsumeBool()) {
    own.push_back({"\x1b\t", host::PcKey::Scan(0x0F)});
    own.push_back({"\x1b[[5~", host::PcKey::Scan(0x3F)});
    own.push_back({"\x1b" "A", host::PcKey::Character('x')});
  }
  host::KeyReader reader(own);
  std::vector<uint8_t> codes;
  int64_t now = 0;
  while (provider.remaining_bytes() > 0) {
    now += provider.ConsumeIntegralInRange<int64_t>(0, 2 * host::KeyReader::kSequenceDelayMilliseconds);
    const std::string bytes = provider.ConsumeRandomLengthString(64);
    reader.Feed(bytes, now, &codes);
    if (const auto deadline = reader.Deadline()) FUZZ_CHECK(*deadline > now);
  }
  reader.Expire(now + host::KeyReader::kSequenceDelayMilliseconds, &codes);
  FUZZ_CHECK(!reader.Deadline());
  FUZZ_CHECK(WholeKeys(codes));
  return 0;
}
