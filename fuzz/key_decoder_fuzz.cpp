// The key decoder over arbitrary sequences of terminal keys and pauses:
// what it gives the door is always whole PC keys (a 0 is followed by a
// scan code), at most three codes for one key, and a pause leaves no
// escape waiting.

#include <curses.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "host/key_decoder.h"

namespace {

host::TerminalKey ChooseKey(FuzzedDataProvider& provider) {
  host::TerminalKey key;
  switch (provider.ConsumeIntegralInRange(0, 4)) {
    case 0: key.value = 27; break;  // ESC, the start of Alt keys
    case 1: key.value = provider.ConsumeIntegralInRange<uint32_t>(0, 127); break;
    case 2: key.value = provider.ConsumeIntegral<uint32_t>(); break;
    case 3:
      key.isKeyCode = true;
      key.value = provider.ConsumeIntegralInRange<uint32_t>(KEY_MIN, KEY_MAX);
      break;
    default:
      key.isKeyCode = true;
      key.value = provider.ConsumeIntegral<uint32_t>();
      break;
  }
  return key;
}

// Whole PC keys: every 0 starts a two-code key whose scan code is not 0.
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
  host::KeyDecoder decoder;
  std::vector<uint8_t> codes;
  while (provider.remaining_bytes() > 0) {
    const size_t before = codes.size();
    if (provider.ConsumeIntegralInRange(0, 7) == 0) {
      decoder.Flush(&codes);
      FUZZ_CHECK(!decoder.EscapeWaiting());
      FUZZ_CHECK(codes.size() - before <= 1);
    } else {
      decoder.Feed(ChooseKey(provider), &codes);
      FUZZ_CHECK(codes.size() - before <= 3);
    }
  }
  decoder.Flush(&codes);
  FUZZ_CHECK(!decoder.EscapeWaiting());
  FUZZ_CHECK(WholeKeys(codes));
  return 0;
}
