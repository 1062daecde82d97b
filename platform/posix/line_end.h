// One end of the caller's line as the door reads and writes it: a serial device the door opens
// itself (serial_device.h), or a stream the launching program lent (stream_line.h). The bytes
// on it, telnet or not, are the caller line's business (posix_caller_line.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace cw {

// The modem status lines as the driver reports them.
struct ModemStatus {
  bool carrier = false;
  bool clearToSend = false;
};

class LineEnd {
 public:
  virtual ~LineEnd() = default;

  // The descriptor input is read from (after poll() says it is there), and the one output
  // goes to.
  int readFd() const { return readFd_; }
  int writeFd() const { return writeFd_; }
  // The descriptor to wait on for room to write.
  virtual int outputFd() const { return writeFd_; }
  // One write that never blocks: the bytes taken, 0 or -1 with EAGAIN when there is no room,
  // -1 with errno on a failure.
  virtual ssize_t WriteSome(std::string_view bytes) = 0;
  // One read that never blocks: the bytes read, 0 at the end of input, -1 with EAGAIN when
  // nothing waits, -1 with errno on a failure. An end whose reads could block (a lent
  // descriptor the door has no non-blocking way to read) asks poll() first.
  virtual ssize_t ReadSome(char* buffer, size_t size);
  // Whether each write must wait until poll() says there is room (a descriptor that cannot be
  // written without blocking otherwise): one byte at a time then.
  virtual bool writesWhenReady() const { return false; }
  // Whether the end has modem lines (a serial device, opened by path or lent: DCD, CTS,
  // DTR), reached through the driver's modem-control calls.
  bool hasModemLines() const { return modemLines_; }
  // Nothing when the driver cannot tell (the device hung up).
  std::optional<ModemStatus> ReadStatus();
  ModemControl ReadControl();
  void WriteControl(ModemControl lines);
  // Returns when CTS or DCD changed or `timeout` seconds passed.
  void WaitModemChange(double timeout);
  // Whether `fd` leads to this line (the same descriptor, terminal device, file, pipe or
  // socket).
  bool Is(int fd) const;

 protected:
  // Sets the terminal `readFd_`, whose settings are `settings`, raw at `speed` (see MakeRaw),
  // noting whether it has modem lines; false when the terminal refuses.
  bool SetRaw(int64_t speed, termios settings);
  // Notes what fstat() said of the one descriptor the end reads and writes, for Is().
  void NoteFile(const struct stat& st) { known_ = KnownFiles{st, st}; }

  int readFd_ = -1;
  int writeFd_ = -1;
  bool modemLines_ = false;

 private:
  struct KnownFiles {
    struct stat read;
    struct stat write;
  };
  mutable std::optional<KnownFiles> known_;  // what fstat() said of the two (Is)
};

// Sets the terminal `fd` raw for the caller: 8 data bits, no parity, 1 stop bit, no flow
// control by the driver, no hang-up on close, at the nearest speed the driver takes. With
// `watchCarrier` (a serial device) the driver watches DCD, so that a caller who hangs up ends
// the line's input at once. `settings` are the terminal's present ones. False when the
// terminal refuses.
bool MakeRaw(int fd, termios settings, int64_t speed, bool watchCarrier);

}  // namespace cw
