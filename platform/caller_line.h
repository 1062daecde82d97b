// The caller's line seam: COM1-COM4 as this machine maps them (a serial device, or a
// descriptor lent by the launching program), the bytes to and from the caller, and the modem
// lines by their roles. Which line is which, and what a device is opened with, is the
// platform's business; the door names ports, never hardware addresses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// Output to the caller that makes no progress for this long (a caller whose program stopped
// reading, a modem that holds CTS down) is the caller gone: carrier loss.
inline constexpr double kOutputDeadlineSeconds = 60;

// The modem control lines the program raises or lowers.
struct ModemControl {
  bool terminalReady = false;  // DTR
  bool requestToSend = false;  // RTS
  bool operator==(const ModemControl&) const = default;
};

class CallerLine {
 public:
  virtual ~CallerLine() = default;

  // What COMn stands for on this machine ("/dev/ttyS0", "stdio", "fd:3"), for messages.
  virtual std::string DeviceName(int comPort) = 0;
  // Opens COM1-COM4 at the nearest speed the driver takes. Failure 68 when the device cannot
  // be opened, 64 for a name that cannot be one.
  virtual void Open(int comPort, int64_t speed) = 0;
  // Ends input and output on the line. Its modem lines stay reachable, and DTR stays as it
  // is, until the program ends.
  virtual void Close() = 0;
  // Whether a byte from the caller is there to read. False may mean only that output was
  // still gathered and has gone now: a caller that waits for input (Clock::Wait) is woken at
  // once by a byte already on its way.
  virtual bool ByteWaiting() = 0;
  virtual uint8_t ReadByte() = 0;  // call only when ByteWaiting()
  // Sends bytes. A serial device's input/output failure is error 57; on a line without modem
  // lines a failure is a hang-up, seen as the carrier dropping. Output that makes no progress
  // for kOutputDeadlineSeconds is a hang-up too.
  virtual void Write(std::string_view bytes) = 0;
  // The caller's terminal type as the line tells it ("XTERM-256COLOR", "ansi"), empty when
  // it cannot: on a telnet line the client's own answer, on the door's standard input and
  // output when they are a terminal the TERM it was started with, on every other line
  // nothing.
  virtual std::string TerminalType() = 0;

  // The modem status lines: data carrier detect and clear to send. A line without modem
  // lines has carrier while it is open and is always clear to send. Neither is there before
  // the line is opened.
  virtual bool Carrier() = 0;
  virtual bool ClearToSend() = 0;
  // The modem control lines as they are, and set; nothing without an open port.
  virtual ModemControl ReadModemControl() = 0;
  virtual void WriteModemControl(ModemControl lines) = 0;
};

}  // namespace cw
