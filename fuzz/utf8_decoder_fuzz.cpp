// The decoding of a UTF-8 caller's typing. One byte of the input picks the
// check:
// - arbitrary bytes from a caller, in reads of arbitrary lengths: never more
//   codes than bytes arrived, and every ASCII byte that is not inside a
//   sequence comes through as itself;
// - the door's own output read back: every code comes back, except the
//   glyphs of the control codes, which are never typed as controls.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/utf8_translation.h"

namespace {

void FromCaller(const std::string& bytes) {
  host::Utf8Decoder decoder;
  std::string codes;
  bool afterLeadOrContinuation = false;
  for (char c : bytes) {
    const uint8_t byte = static_cast<uint8_t>(c);
    const std::optional<uint8_t> code = decoder.Take(byte);
    if (code) codes.push_back(static_cast<char>(*code));
    // ASCII always stands for itself, even where it breaks a sequence.
    if (byte < 0x80) FUZZ_CHECK(code && *code == byte);
    // A code above 127 comes only with a continuation byte.
    if (code && *code >= 0x80) FUZZ_CHECK(afterLeadOrContinuation && (byte & 0xC0) == 0x80);
    afterLeadOrContinuation = byte >= 0x80;
  }
  FUZZ_CHECK(codes.size() <= bytes.size());
}

void RoundTrip(const std::string& codes) {
  std::string wire, expected;
  for (char c : codes) {
    const uint8_t code = static_cast<uint8_t>(c);
    host::AppendCp437AsUtf8(code, &wire);
    if (code >= 0x20 || host::StaysControlForUtf8(code)) expected.push_back(c);
  }
  host::Utf8Decoder decoder;
  std::string back;
  for (char c : wire)
    if (const std::optional<uint8_t> code = decoder.Take(static_cast<uint8_t>(c)))
      back.push_back(static_cast<char>(*code));
  FUZZ_CHECK(back == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  if (provider.ConsumeBool())
    FromCaller(provider.ConsumeRemainingBytesAsString());
  else
    RoundTrip(provider.ConsumeRemainingBytesAsString());
  return 0;
}
