#include "host/line_telnet.h"

namespace host {

std::string TelnetFilter::Greeting() {
  std::string offers;
  for (uint8_t option : {kEcho, kSuppressGoAhead}) {
    ours_[option].requested = true;
    Reply(kWill, option, &offers);
  }
  theirs_[kSuppressGoAhead].requested = true;
  Reply(kDo, kSuppressGoAhead, &offers);
  return offers;
}

void TelnetFilter::Escape(uint8_t byte, std::string* out) {
  EscapeRuns(&byte, 1, [out](const uint8_t* run, size_t count) {
    out->append(reinterpret_cast<const char*>(run), count);
  });
}

void TelnetFilter::Reply(uint8_t command, uint8_t option, std::string* replies) {
  replies->push_back(static_cast<char>(kIac));
  replies->push_back(static_cast<char>(command));
  replies->push_back(static_cast<char>(option));
}

bool TelnetFilter::WeSupport(uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

bool TelnetFilter::ClientMaySupport(uint8_t option) {
  return option == kSuppressGoAhead || option == kBinary;
}

void TelnetFilter::Data(uint8_t byte, std::string* data) {
  // Enter arrives as CR NUL or CR LF: the door sees one CR, at once.
  if (afterCr_) {
    afterCr_ = false;
    if (byte == 0 || byte == '\n') return;
  }
  data->push_back(static_cast<char>(byte));
  afterCr_ = byte == '\r';
}

void TelnetFilter::Receive(uint8_t byte, std::string* data, std::string* replies) {
  switch (state_) {
    case State::kData:
      if (byte == kIac)
        state_ = State::kCommand;
      else
        Data(byte, data);
      return;
    case State::kCommand:
      if (byte == kIac) {
        Data(byte, data);
        state_ = State::kData;
      } else if (byte >= kWill && byte <= kDont) {
        command_ = byte;
        state_ = State::kOption;
      } else if (byte == kSb) {
        state_ = State::kSubnegotiation;
      } else {
        state_ = State::kData;  // NOP, GA, AYT and the like carry nothing for the door
      }
      return;
    case State::kOption:
      Negotiate(command_, byte, replies);
      state_ = State::kData;
      return;
    case State::kSubnegotiation:
      if (byte == kIac) state_ = State::kSubnegotiationIac;
      return;
    case State::kSubnegotiationIac:
      // IAC SE ends it; IAC IAC is a data byte inside it; either way consumed.
      state_ = byte == kSe ? State::kData : State::kSubnegotiation;
      return;
  }
}

// Agrees to what the door can do and refuses the rest, answering only a
// change of state so that two sides never loop on each other's answers.
void TelnetFilter::Negotiate(uint8_t command, uint8_t option, std::string* replies) {
  switch (command) {
    case kDo: {
      OptionSide& side = ours_[option];
      if (!WeSupport(option)) {
        Reply(kWont, option, replies);
      } else if (!side.enabled) {
        side.enabled = true;
        if (!side.requested) Reply(kWill, option, replies);
      }
      side.requested = false;
      return;
    }
    case kDont: {
      OptionSide& side = ours_[option];
      if (side.enabled) {
        side.enabled = false;
        if (!side.requested) Reply(kWont, option, replies);
      }
      side.requested = false;
      return;
    }
    case kWill: {
      OptionSide& side = theirs_[option];
      if (!ClientMaySupport(option)) {
        Reply(kDont, option, replies);
      } else if (!side.enabled) {
        side.enabled = true;
        if (!side.requested) Reply(kDo, option, replies);
      }
      side.requested = false;
      return;
    }
    case kWont: {
      OptionSide& side = theirs_[option];
      if (side.enabled) {
        side.enabled = false;
        if (!side.requested) Reply(kDont, option, replies);
      }
      side.requested = false;
      return;
    }
  }
}

}  // namespace host
