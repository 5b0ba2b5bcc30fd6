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
  encoded_.clear();
  AppendCp437AsUtf8(byte, &encoded_);
  backend_->SendBytes(reinterpret_cast<const uint8_t*>(encoded_.data()), encoded_.size());
}

void Utf8Line::SendBytes(const uint8_t* bytes, size_t count) {
  if (!Translating()) {
    backend_->SendBytes(bytes, count);
    return;
  }
  encoded_.clear();
  for (size_t i = 0; i < count; ++i) AppendCp437AsUtf8(bytes[i], &encoded_);
  backend_->SendBytes(reinterpret_cast<const uint8_t*>(encoded_.data()), encoded_.size());
}

void Utf8Line::SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount) {
  if (!Translating()) {
    backend_->SendJoined(first, firstCount, second, secondCount);
    return;
  }
  SendBytes(first, firstCount);
  SendBytes(second, secondCount);
}

}  // namespace host
