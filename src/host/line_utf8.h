#pragma once
// A caller's line that speaks UTF-8: wraps the line backend, so the port
// driver above it keeps working in code page 437 (its receive ring, the
// XON/XOFF filter and the flow control count PC characters) while the
// caller's terminal gets UTF-8 and types UTF-8.
//
// Below it the backend does its own line discipline first: telnet commands
// and IAC doubling are taken off before the caller's bytes are decoded, and
// added after the door's characters were encoded.
//
// Translation can start switched off and be switched on later (when a probe
// has found out what the caller's terminal speaks); until then the bytes go
// through unchanged.

#include <atomic>
#include <memory>
#include <string>

#include "host/serial_line.h"
#include "host/utf8_translation.h"

namespace host {

class Utf8Line : public SerialLine {
 public:
  Utf8Line(std::unique_ptr<SerialLine> backend, bool translating);

  // Thread-safe against the receiver; call it between the door's writes.
  void SetTranslating(bool on) { translating_.store(on, std::memory_order_release); }
  bool Translating() const { return translating_.load(std::memory_order_acquire); }

  void StartReceiving(std::function<void(uint8_t)> onByte) override;
  void StopReceiving() override { backend_->StopReceiving(); }
  void Send(uint8_t byte) override;
  void SendBytes(const uint8_t* bytes, size_t count) override;
  void SendJoined(const uint8_t* first, size_t firstCount, const uint8_t* second, size_t secondCount) override;
  void Flush() override { backend_->Flush(); }
  bool Carrier() override { return backend_->Carrier(); }
  bool ClearToSend() override { return backend_->ClearToSend(); }
  bool TransmitterEmpty() override { return backend_->TransmitterEmpty(); }
  bool ReadyToSend() override { return backend_->ReadyToSend(); }
  void SetDtr(bool on) override { backend_->SetDtr(on); }
  void SetRts(bool on) override { backend_->SetRts(on); }
  void SetDivisor(uint16_t divisor) override { backend_->SetDivisor(divisor); }
  void SetLineControl(uint8_t lineControl) override { backend_->SetLineControl(lineControl); }

 private:
  std::unique_ptr<SerialLine> backend_;
  std::atomic<bool> translating_;
  Utf8Decoder decoder_;  // the receiver's alone
};

}  // namespace host
