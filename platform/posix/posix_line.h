// The caller's line on Linux: a serial device driven through termios and the modem-control
// calls, or a line without modem lines (pseudo-terminal, pipe, socket), the door's own
// standard input and output ("stdio"), or a descriptor passed by the launching program
// ("fd:N"); either of the last two also spoken through the telnet protocol ("telnet:stdio",
// "telnet:fd:N").
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/device_lock.h"
#include "platform/posix/hang_up_signal.h"
#include "platform/posix/line_name.h"
#include "platform/telnet.h"

namespace cw {

class PosixLine {
 public:
  PosixLine() = default;
  PosixLine(const PosixLine&) = delete;
  PosixLine& operator=(const PosixLine&) = delete;
  ~PosixLine();

  // Opens COMn as its setting names it (line_name.h). A device is locked and opened
  // exclusively; a busy one is error 68. On a telnet line the offer is sent.
  void Open(int comPort, int64_t speed);
  // Ends input and output; the descriptor stays open for the modem registers.
  void Close();
  bool isOpen() const { return ioOpen_; }
  bool hungUp() const { return hungUp_ || gHangUpSignal != 0; }

  // Whether a byte from the caller waits. What was written for the caller goes out first:
  // the caller answers what they were shown.
  bool ByteWaiting();
  // Whether bytes already read from the line wait in the buffer.
  bool Buffered() const { return bufferAt_ < buffer_.size(); }
  uint8_t ReadByte();
  // Sends bytes. They are gathered and go out together at the next Flush(), which every
  // wait, look for input and close of the line makes, or once kOutputBatch bytes wait: a
  // screen goes out in a few writes instead of one per piece of text. Output that makes no
  // progress for kOutputDeadlineSeconds is a hang-up.
  void Write(std::string_view bytes);
  // Sends what was gathered. The next look at the modem status looks at the line again;
  // until output goes out, the program waits or kLookAgainMillis pass, nothing the caller
  // could notice has happened and one look serves (a hang-up in that moment shows at the
  // next one).
  void Flush();

  // 8250 modem status bits (CTS 16, DSR 32, RI 64, DCD 128).
  uint8_t ModemStatus();
  // 8250 modem control bits (DTR 1, RTS 2; OUT1, OUT2 and loop are kept as written).
  uint8_t ModemControl();
  void SetModemControl(uint8_t value);
  // Returns when CTS or DCD changed, `timeout` seconds passed, or a signal came (gathered
  // output goes out first).
  void WaitModemChange(double timeout);

  // The descriptor to watch for input, or -1.
  int inputFd() const { return ioOpen_ && !hungUp() ? readFd_ : -1; }
  // Whether `fd` is the caller's line (the same device or file).
  bool Is(int fd) const;
  // Notes that the line hung up (poll saw it).
  void MarkHungUp() { hungUp_ = true; }
  // Puts a terminal line's own settings back (for lines the launching program lent us).
  void RestoreSettings();
  // The settings RestoreSettings puts back, and the descriptor they belong to.
  const std::optional<termios>& savedSettings() const { return savedSettings_; }
  int terminalFd() const { return readFd_; }
  // The device's lock file, or "".
  const std::string& lockPath() const { return lock_.path(); }
  // What the system operator should know of how the line was opened (a stale lock file
  // that had to stay), or "".
  const std::string& warning() const { return warning_; }

  // How long output may make no progress before the line counts as hung up
  // (kOutputDeadlineSeconds; tests shorten it).
  void SetOutputDeadline(double seconds) {
    outputDeadlineMillis_ = static_cast<int>(seconds * 1000);
  }

  // SIGHUP: the caller's end hung up. Safe to call from a signal handler; seen as carrier
  // loss by every later look at the line.
  static void NoteHangUpSignal() { gHangUpSignal = 1; }

 private:
  // How bytes get out without ever blocking past the deadline.
  enum class WriteWay {
    kNonBlocking,  // a descriptor of our own, opened non-blocking
    kSend,         // a socket: send() without waiting
    kByteByByte,   // a lent descriptor that could not be opened again: one byte per write
                   // once poll() says there is room, so that no write can block
  };

  // Opens the device by path: locked (flock, the UUCP lock file) and exclusive.
  void OpenDevice(const std::string& subject);
  // Gives a device opened by path back: its lock file, its exclusive mode, its descriptor.
  void ReleaseDevice();
  void SetRaw(const std::string& subject, int64_t speed);
  void ChooseWriteWay();
  bool FillBuffer();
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

  int readFd_ = -1;
  int writeFd_ = -1;
  int ownWriteFd_ = -1;  // a lent line opened again for non-blocking output
  bool ownsFd_ = false;
  bool ioOpen_ = false;
  bool hungUp_ = false;
  bool modemLines_ = false;  // a serial device with DCD, CTS and DTR
  WriteWay writeWay_ = WriteWay::kNonBlocking;
  int outputDeadlineMillis_ = static_cast<int>(kOutputDeadlineSeconds * 1000);
  uint8_t controlShadow_ = 0x08;  // OUT2, as a DOS serial driver sets it
  std::string buffer_;
  size_t bufferAt_ = 0;
  std::string pending_;        // output gathered for the next Flush()
  int64_t lookedAtLine_ = -1;  // when the line was last looked at since the last Flush()
  std::optional<TelnetState> telnet_;
  std::optional<termios> savedSettings_;  // restored at the end for lent lines
  DeviceLock lock_;
  std::string warning_;
  std::string name_;
};

}  // namespace cw
