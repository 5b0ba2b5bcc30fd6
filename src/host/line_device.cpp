/*
 * Runs a terminal device in raw mode as the door's line. Bytes to send collect in pending_ and go
 * to the channel in chunks or on Flush; received ones come from the channel's thread and reach
 * onByte_ one at a time. Rate and format changes edit settings_ and apply it whole, while
 * original_ is kept for the destructor to put back.
 */
#include "host/line_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/line_descriptor.h"

namespace host {

namespace {

constexpr size_t kOutputChunk = 4096;

struct RateConstant {
  int32_t rate;
  speed_t speed;
};
constexpr RateConstant kRates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},   {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200}, {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}};

bool ReadDeviceModemStatus(int fd, int* status) { return ioctl(fd, TIOCMGET, status) == 0; }

}  // namespace

Result<std::unique_ptr<DeviceLine>, std::string> DeviceLine::Open(const std::string& path,
                                                                  std::function<void()> wake,
                                                                  ModemStatusReader readModemStatus) {
  // Non-blocking, so that opening does not wait for a carrier.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DescribeError(path, errno);
  termios original;
  // This also turns away files that are not terminals.
  if (tcgetattr(fd, &original) != 0) {
    const std::string reason = DescribeError(path, errno);
    close(fd);
    return reason;
  }
  if (!readModemStatus) readModemStatus = ReadDeviceModemStatus;
  return std::unique_ptr<DeviceLine>(
      new DeviceLine(fd, original, std::move(readModemStatus), std::move(wake)));
}

DeviceLine::DeviceLine(int fd, const termios& original, ModemStatusReader readModemStatus,
                       std::function<void()> wake)
    : fd_(fd), original_(original), settings_(original),
      readModemStatus_(std::move(readModemStatus)) {
  int status = 0;
  // Whether this first read succeeds decides, for the object's lifetime, if carrier, CTS, DTR and
  // RTS are treated as real lines.
  modemLines_ = readModemStatus_(fd_, &status);
  LineChannel::Options channel;
  channel.readFd = channel.writeFd = fd_;
  channel.style = WriteStyle::kNonBlocking;
  // The channel's thread calls this through the object, so the channel must go before the members
  // it reads.
  if (modemLines_) channel.carrierDetect = [this] { return CarrierDetect(); };
  channel_ = std::make_unique<LineChannel>(channel, std::move(wake));
  cfmakeraw(&settings_);
  settings_.c_iflag &= ~(IXON | IXOFF | IXANY);  // the door does XON/XOFF itself
  // CLOCAL: the modem lines are read, never acted on by the kernel; HUPCL
  // off: closing the device leaves DTR raised for the BBS.
  settings_.c_cflag |= CLOCAL | CREAD;
  settings_.c_cflag &= ~(HUPCL | CRTSCTS);
  settings_.c_cc[VMIN] = 1;
  settings_.c_cc[VTIME] = 0;
  Apply(settings_);
  // Otherwise putting the old modes back before the close could bring HUPCL back and drop DTR.
  original_.c_cflag &= ~HUPCL;
}

// The order matters: the thread stops before Drain, Flush hands over the last bytes for Drain to
// send, and the channel goes before its descriptor is closed. tcdrain lets the device finish
// sending before the old rate and format return.
DeviceLine::~DeviceLine() {
  StopReceiving();
  Flush();
  channel_->Drain();
  channel_.reset();
  tcdrain(fd_);
  tcsetattr(fd_, TCSANOW, &original_);
  close(fd_);
}

void DeviceLine::Apply(const termios& settings) { tcsetattr(fd_, TCSANOW, &settings); }

void DeviceLine::StartReceiving(std::function<void(uint8_t)> onByte) {
  // The thread calls onByte_ without a lock, so it is stopped before the function is replaced.
  StopReceiving();
  onByte_ = std::move(onByte);
  channel_->Start([this](const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) onByte_(bytes[i]);
  });
}

void DeviceLine::StopReceiving() { channel_->Stop(); }

void DeviceLine::Send(uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() >= kOutputChunk) Flush();
}

void DeviceLine::Flush() {
  if (pending_.empty()) return;
  channel_->Send(reinterpret_cast<const uint8_t*>(pending_.data()), pending_.size());
  // Emptied whatever Send answers: the channel queues what has to wait, and a line that is gone
  // keeps nothing.
  pending_.clear();
}

bool DeviceLine::TransmitterEmpty() { return !channel_->Backlogged(); }

bool DeviceLine::CarrierDetect() {
  int status = 0;
  if (!readModemStatus_(fd_, &status)) return false;  // the device went away
  return (status & TIOCM_CAR) != 0;
}

bool DeviceLine::Carrier() {
  if (channel_->Gone()) return false;
  return modemLines_ ? CarrierDetect() : !PeerGone(fd_);
}

bool DeviceLine::ClearToSend() {
  if (!modemLines_) return true;
  int status = 0;
  if (!readModemStatus_(fd_, &status)) return true;  // nothing to wait for
  return (status & TIOCM_CTS) != 0;
}

void DeviceLine::SetModemLine(int line, bool on) {
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line);
}

void DeviceLine::SetDtr(bool on) {
  if (modemLines_) {
    SetModemLine(TIOCM_DTR, on);
  } else if (!on) {
    // No modem to hang up: dropping DTR ends the use of the line, like a
    // stream's hang-up.
    pending_.clear();
    channel_->HangUp();
  }
}

void DeviceLine::SetRts(bool on) {
  if (modemLines_) SetModemLine(TIOCM_RTS, on);
}

speed_t DeviceLine::SpeedForDivisor(uint16_t divisor) {
  if (divisor == 0) return B0;
  const int32_t rate = 115200 / divisor;
  const RateConstant* best = &kRates[0];
  // The table ascends and <= lets a later entry win a tie: divisor 944 gives 122, which is 12 away
  // from both 110 and 134, and B134 is chosen.
  for (const RateConstant& candidate : kRates)
    if (std::abs(candidate.rate - rate) <= std::abs(best->rate - rate)) best = &candidate;
  return best->speed;
}

void DeviceLine::SetDivisor(uint16_t divisor) {
  // A divisor of 0 (a rate above 115200) names no rate: the device keeps its own.
  const speed_t speed = SpeedForDivisor(divisor);
  if (speed == B0) return;
  cfsetispeed(&settings_, speed);
  cfsetospeed(&settings_, speed);
  Apply(settings_);
}

// For example 0x1A gives CS7, one stop bit and even parity: the low two bits are 2, 0x04 is clear,
// 0x08 and 0x10 are set. Bits above 0x10 have no effect.
tcflag_t DeviceLine::ControlFlagsFor(uint8_t lineControl, tcflag_t current) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tcflag_t flags = current & ~(CSIZE | CSTOPB | PARENB | PARODD);
  flags |= kSizes[lineControl & 0x03];
  if (lineControl & 0x04) flags |= CSTOPB;
  if (lineControl & 0x08) {
    flags |= PARENB;
    if ((lineControl & 0x10) == 0) flags |= PARODD;
  }
  return flags;
}

void DeviceLine::SetLineControl(uint8_t lineControl) {
  // Built on the current flags, so that CLOCAL, CREAD and the rate survive.
  settings_.c_cflag = ControlFlagsFor(lineControl, settings_.c_cflag);
  Apply(settings_);
}

}  // namespace host
