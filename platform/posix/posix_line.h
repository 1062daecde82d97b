// The caller's line on Linux: a serial device driven through termios and the modem-control
// calls, or a line without modem lines (pseudo-terminal, pipe, socket), the door's own
// standard input and output ("stdio"), or a descriptor passed by the launching program
// ("fd:N").
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

class PosixLine {
 public:
  PosixLine() = default;
  PosixLine(const PosixLine&) = delete;
  PosixLine& operator=(const PosixLine&) = delete;
  ~PosixLine();

  // CHARMWRIGHT_COMn, or /dev/ttyS<n-1> when that is unset.
  static std::string DeviceFor(int comPort);
  void Open(int comPort, int64_t speed);
  // Ends input and output; the descriptor stays open for the modem registers.
  void Close();
  bool isOpen() const { return ioOpen_; }
  bool hungUp() const { return hungUp_; }

  bool ByteWaiting();
  // Whether bytes already read from the line wait in the buffer.
  bool Buffered() const { return bufferAt_ < buffer_.size(); }
  uint8_t ReadByte();
  void Write(std::string_view bytes);

  // 8250 modem status bits (CTS 16, DSR 32, RI 64, DCD 128).
  uint8_t ModemStatus();
  // 8250 modem control bits (DTR 1, RTS 2; OUT1, OUT2 and loop are kept as written).
  uint8_t ModemControl();
  void SetModemControl(uint8_t value);
  void WaitModemChange();

  // The descriptor to watch for input, or -1.
  int inputFd() const { return ioOpen_ && !hungUp_ ? readFd_ : -1; }
  // Whether `fd` is the caller's line (the same device or file).
  bool Is(int fd) const;
  // Notes that the line hung up (poll saw it).
  void MarkHungUp() { hungUp_ = true; }
  // Puts a terminal line's own settings back (for lines the launching program lent us).
  void RestoreSettings();
  // The settings RestoreSettings puts back, and the descriptor they belong to.
  const std::optional<termios>& savedSettings() const { return savedSettings_; }
  int terminalFd() const { return readFd_; }

 private:
  bool FillBuffer();
  void CheckHangUp();

  int readFd_ = -1;
  int writeFd_ = -1;
  bool ownsFd_ = false;
  bool ioOpen_ = false;
  bool hungUp_ = false;
  bool modemLines_ = false;       // a serial device with DCD, CTS and DTR
  uint8_t controlShadow_ = 0x08;  // OUT2, as a DOS serial driver sets it
  std::string buffer_;
  size_t bufferAt_ = 0;
  std::optional<termios> savedSettings_;  // restored at the end for lent lines
  std::string name_;
};

}  // namespace cw
