/*
 * Received bytes are decoded from UTF-8 before they reach onByte, and sent bytes are encoded from
 * code page 437 before they reach the backend. The switch is read again for each received byte and
 * each send, so a change needs no restart of the receiver.
 */
#include "host/line_utf8.h"

namespace host {

Utf8Line::Utf8Line(std::unique_ptr<SerialLine> backend, bool translating)
    : backend_(std::move(backend)), translating_(translating) {}

void Utf8Line::StartReceiving(std::function<void(uint8_t)> onByte) {
  backend_->StartReceiving([this, onByte = std::move(onByte)](uint8_t byte) {
    if (!Translating()) {
      decoder_ = Utf8Decoder();  // a sequence begun before counts for nothing
      onByte(byte);
      return;
    }
    if (const std::optional<uint8_t> code = decoder_.Take(byte)) onByte(*code);
  });
}

void Utf8Line::Send(uint8_t byte) {
  if (!Translating()) {
    backend_->Send(byte);
    return;
  }
  uint8_t encoded[kUtf8FormsRoom(1)];
  backend_->SendBytes(encoded, EncodeCp437AsUtf8(&byte, 1, encoded));
}

void Utf8Line::SendBytes(const uint8_t* bytes, size_t count) {
  if (!Translating()) {
    backend_->SendBytes(bytes, count);
    return;
  }
  // A piece at a time through room for the longest forms.
  constexpr size_t kPiece = 256;
  uint8_t encoded[kUtf8FormsRoom(kPiece)];
  // With 600 bytes the pieces are 256, 256 and 88; a count of zero sends nothing.
  while (count > 0) {
    const size_t take = count < kPiece ? count : kPiece;
    backend_->SendBytes(encoded, EncodeCp437AsUtf8(bytes, take, encoded));
    bytes += take;
    count -= take;
  }
}

void Utf8Line::SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount) {
  if (!Translating()) {
    backend_->SendJoined(first, firstCount, second, secondCount);
    return;
  }
  // The parts reach the backend as separate sends here, first before second, not as one joined
  // send.
  SendBytes(first, firstCount);
  SendBytes(second, secondCount);
}

}  // namespace host
