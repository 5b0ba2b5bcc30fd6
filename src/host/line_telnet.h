#pragma once
// The telnet layer of a `telnet:N` line: commands and option negotiation
// are taken out of the received stream and answered, so that only the
// caller's characters reach the door; 255 is escaped on the way out.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace host {

class TelnetFilter {
 public:
  // What the door offers when the session starts: it echoes and suppresses
  // go-ahead, and asks the client to suppress go-ahead too, which puts a
  // telnet client into character mode.
  std::string Greeting();

  // Takes one received byte. The caller's characters are appended to *data,
  // answers to the client's negotiation to *replies.
  void Receive(uint8_t byte, std::string* data, std::string* replies);

  // Appends one byte for the client, 255 doubled.
  static void Escape(uint8_t byte, std::string* out);
  // The same for many bytes: they go to put(bytes, count) a run at a time,
  // each 255 as the end of a run and once more on its own.
  template <typename Put>
  static void EscapeRuns(const uint8_t* bytes, size_t count, Put put) {
    const uint8_t* const end = bytes + count;
    while (bytes != end) {
      const void* const iac = std::memchr(bytes, kIac, static_cast<size_t>(end - bytes));
      if (iac == nullptr) {
        put(bytes, static_cast<size_t>(end - bytes));
        return;
      }
      const uint8_t* const doubled = static_cast<const uint8_t*>(iac);
      put(bytes, static_cast<size_t>(doubled + 1 - bytes));
      put(doubled, size_t{1});
      bytes = doubled + 1;
    }
  }

  static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                           kSb = 250, kSe = 240;
  static constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };

  // Our side of an option (WILL/WONT) or the client's side (DO/DONT).
  struct OptionSide {
    bool enabled = false;
    bool requested = false;  // we asked and wait for the answer
  };

  void Negotiate(uint8_t command, uint8_t option, std::string* replies);
  static void Reply(uint8_t command, uint8_t option, std::string* replies);
  static bool WeSupport(uint8_t option);
  static bool ClientMaySupport(uint8_t option);
  void Data(uint8_t byte, std::string* data);

  State state_ = State::kData;
  uint8_t command_ = 0;
  bool afterCr_ = false;
  OptionSide ours_[256];
  OptionSide theirs_[256];
};

}  // namespace host
