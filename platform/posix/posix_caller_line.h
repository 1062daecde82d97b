// The caller's line on Linux, as its CHARMWRIGHT_COMn setting names it (line_name.h): a device
// the door opens by path (serial_device.h) or descriptors the launching program lent
// (stream_line.h), either spoken through the telnet protocol (telnet.h) with the "telnet:"
// prefix. Output is gathered and goes out at every wait, look for input and close, or once
// kOutputBatch bytes wait; it never blocks past its deadline. A line without modem lines has
// carrier while it is open: a hang-up, end of input or an input/output error is carrier loss,
// and so is SIGHUP.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/caller_line.h"
#include "platform/posix/hang_up_signal.h"
#include "platform/posix/line_end.h"
#include "platform/reporter.h"
#include "platform/telnet.h"

namespace cw {

class SerialDevice;
class StreamLine;

class PosixCallerLine : public CallerLine {
 public:
  // `warnings`: where what the system operator should know of how the line was opened (a
  // stale lock file that had to stay) is reported; none drops it.
  explicit PosixCallerLine(Reporter* warnings = nullptr);
  ~PosixCallerLine() override;
  PosixCallerLine(const PosixCallerLine&) = delete;
  PosixCallerLine& operator=(const PosixCallerLine&) = delete;

  std::string DeviceName(int comPort) override;
  void Open(int comPort, int64_t speed) override;
  void Close() override;
  // Whether a byte from the caller waits. Keys typed ahead are taken first; otherwise what
  // was written for the caller goes out before the line is asked: the caller answers what
  // they were shown.
  bool ByteWaiting() override;
  uint8_t ReadByte() override;
  void Write(std::string_view bytes) override;
  std::string TerminalType() override;
  bool Carrier() override;
  bool ClearToSend() override;
  ModemControl ReadModemControl() override;
  void WriteModemControl(ModemControl lines) override;

  // --- For the clock, the console and the reporter ---
  // Whether Open succeeded (the line may have been closed since).
  bool opened() const { return end_ != nullptr; }
  bool isOpen() const { return ioOpen_; }
  bool hungUp() const { return hungUp_ || gHangUpSignal != 0; }
  // The descriptor to watch for input, or -1.
  int inputFd() const;
  // Whether bytes already read from the line wait in the buffer.
  bool Buffered() const { return bufferAt_ < buffer_.size(); }
  // Notes that the line hung up (poll saw it).
  void MarkHungUp() { hungUp_ = true; }
  // Notes that poll saw input and no hang-up: the next look at the carrier need not look again
  // for kLookAgainMillis.
  void NoteLineUp();
  // Sends what was gathered. The next look at the carrier looks at the line again; until
  // output goes out, the program waits or kLookAgainMillis pass, nothing the caller could
  // notice has happened and one look serves (a hang-up in that moment shows at the next one).
  void Flush();
  // Returns when CTS or DCD changed, `timeout` seconds passed, or a signal came (gathered
  // output goes out first).
  void WaitModemChange(double timeout);
  // Whether `fd` is the caller's line (the same device or file).
  bool Is(int fd) const;
  // Puts a lent terminal's own settings back (for lines the launching program lent us).
  void RestoreSettings();

  // How long output may make no progress before the line counts as hung up
  // (kOutputDeadlineSeconds; tests shorten it).
  void SetOutputDeadline(double seconds) {
    outputDeadlineMillis_ = static_cast<int>(seconds * 1000);
  }

 private:
  bool FillBuffer();
  // Takes what the caller sends apart (telnet's answers go back at once) into the buffer.
  void Take(std::string_view received);
  // On a telnet line: waits, at most kTerminalTypeWaitMillis, for the client to say its
  // terminal type or that it will not; what the caller types meanwhile is kept.
  void AwaitTerminalType();
  void CheckHangUp();
  // Writes without telnet escaping (negotiation, or a line without telnet).
  void WriteRaw(std::string_view bytes);
  // Waits until the line takes more output or `millis` pass; false when the line is gone
  // or the time is up.
  bool WaitForRoom(int millis);

  // How much gathered output makes Write() send it at once.
  static constexpr size_t kOutputBatch = 4096;
  // How long one look at the line for a hang-up serves at most.
  static constexpr int64_t kLookAgainMillis = 20;
  // How long a telnet line waits, when it opens, for the client's terminal type.
  static constexpr int64_t kTerminalTypeWaitMillis = 1000;

  Reporter* warnings_;
  std::unique_ptr<LineEnd> end_;
  SerialDevice* device_ = nullptr;  // end_, when the door opened a device by path
  StreamLine* stream_ = nullptr;    // end_, when the line was lent
  bool ioOpen_ = false;
  bool hungUp_ = false;
  int outputDeadlineMillis_ = static_cast<int>(kOutputDeadlineSeconds * 1000);
  std::string buffer_;
  size_t bufferAt_ = 0;
  std::string pending_;        // output gathered for the next Flush()
  int64_t lookedAtLine_ = -1;  // when the line was last looked at since the last Flush()
  std::optional<TelnetFilter> telnet_;
  std::string name_;
  std::string terminalType_;  // TERM, for the door's standard input and output on a terminal
};

}  // namespace cw
