#pragma once
// The telnet layer of a `telnet:N` line: commands and option negotiation
// are taken out of the received stream and answered, so that only the
// caller's characters reach the door; 255 is escaped on the way out.

#include <cstdint>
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
