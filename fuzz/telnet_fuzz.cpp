// The telnet filter of `telnet:N` lines. One byte of the input picks the
// check:
// - arbitrary bytes from a client: answers are whole three-byte
//   negotiations, and the door never gets more characters than arrived;
// - the door's own escaped output read back: the characters come through
//   unchanged but for Enter (CR NUL and CR LF are one CR);
// - arbitrary negotiation between two filters, each answering the other:
//   the talk ends after a few exchanges instead of looping.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/line_telnet.h"

namespace {

using host::TelnetFilter;

bool WholeNegotiations(const std::string& replies) {
  if (replies.size() % 3 != 0) return false;
  for (size_t i = 0; i < replies.size(); i += 3) {
    const uint8_t command = static_cast<uint8_t>(replies[i + 1]);
    if (static_cast<uint8_t>(replies[i]) != TelnetFilter::kIac) return false;
    if (command < TelnetFilter::kWill || command > TelnetFilter::kDont) return false;
  }
  return true;
}

void FromClient(const std::string& bytes) {
  TelnetFilter filter;
  FUZZ_CHECK(WholeNegotiations(filter.Greeting()));
  std::string data, replies;
  for (char byte : bytes) {
    const size_t before = replies.size();
    filter.Receive(static_cast<uint8_t>(byte), &data, &replies);
    FUZZ_CHECK(replies.size() - before <= 3);
  }
  FUZZ_CHECK(data.size() <= bytes.size());
  FUZZ_CHECK(WholeNegotiations(replies));
}

void RoundTrip(const std::string& characters) {
  std::string wire;
  for (char c : characters) TelnetFilter::Escape(static_cast<uint8_t>(c), &wire);
  TelnetFilter filter;
  std::string data, replies;
  for (char byte : wire) filter.Receive(static_cast<uint8_t>(byte), &data, &replies);
  FUZZ_CHECK(replies.empty());
  std::string expected;
  for (size_t i = 0; i < characters.size(); ++i) {
    expected.push_back(characters[i]);
    if (characters[i] == '\r' && i + 1 < characters.size() &&
        (characters[i + 1] == '\0' || characters[i + 1] == '\n'))
      ++i;
  }
  FUZZ_CHECK(data == expected);
}

std::string Deliver(TelnetFilter& to, const std::string& wire) {
  std::string data, replies;
  for (char byte : wire) to.Receive(static_cast<uint8_t>(byte), &data, &replies);
  return replies;
}

void Conversation(FuzzedDataProvider& provider) {
  TelnetFilter door, client;
  // The client's opening: at most one request for each option. (A client
  // that changes its mind before the answer arrives, with these same simple
  // rules on its side, can keep both sides answering each other: the
  // answers of the first request read as new requests.)
  std::string opening;
  for (uint8_t option = 0; option <= 5; ++option) {
    if (!provider.ConsumeBool()) continue;
    opening.push_back(static_cast<char>(TelnetFilter::kIac));
    opening.push_back(static_cast<char>(
        provider.ConsumeIntegralInRange<uint8_t>(TelnetFilter::kWill, TelnetFilter::kDont)));
    opening.push_back(static_cast<char>(option));
  }
  std::string toClient = door.Greeting() + Deliver(door, opening);
  std::string toDoor = client.Greeting();
  // Each side answers only a change of its state, so the talk dies down
  // after a few exchanges.
  int exchanges = 0;
  while (!toClient.empty() || !toDoor.empty()) {
    FUZZ_CHECK(++exchanges <= 8);
    const std::string fromClient = Deliver(client, toClient);
    const std::string fromDoor = Deliver(door, toDoor);
    toDoor = fromClient;
    toClient = fromDoor;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  switch (provider.ConsumeIntegralInRange(0, 2)) {
    case 0: FromClient(provider.ConsumeRemainingBytesAsString()); break;
    case 1: RoundTrip(provider.ConsumeRemainingBytesAsString()); break;
    default: Conversation(provider); break;
  }
  return 0;
}
