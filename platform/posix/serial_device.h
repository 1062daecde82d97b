// The caller's line as a device the door opens by path (a serial port, a pseudo-terminal or a
// named pipe): held for this door alone for the whole visit (flock on the device, the UUCP
// lock file, the exclusive mode), set raw, and, when it is a serial port, its modem lines
// through the driver's modem-control calls.
#pragma once

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/posix/device_lock.h"
#include "platform/posix/line_end.h"

namespace cw {

class SerialDevice : public LineEnd {
 public:
  SerialDevice() = default;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;
  ~SerialDevice() override { Release(); }

  // Opens `path` for the port `subject` names (for reports) at `speed`. Throws RuntimeError:
  // 68 when it cannot be opened, is in use or is no line, 64 for a name the system cannot
  // take.
  void Open(const std::string& path, const std::string& subject, int64_t speed);
  // Gives the device back: its lock file, its exclusive mode, its descriptor.
  void Release();

  ssize_t WriteSome(std::string_view bytes) override;
  // The descriptor is the door's own, opened non-blocking.
  ssize_t ReadSome(char* buffer, size_t size) override { return ::read(readFd_, buffer, size); }

  // Whether the device is a terminal (held in exclusive mode, set raw).
  bool terminal() const { return terminal_; }
  // The UUCP lock file held, or "".
  const std::string& lockPath() const { return lock_.path(); }
  // What the system operator should know of how the device was taken (a stale lock file
  // that had to stay), or "".
  const std::string& warning() const { return warning_; }

 private:
  // Opens the device and holds it for this door: its flock, its lock file, its exclusive mode.
  // `st` is then what fstat() says of it, `settings` its terminal settings when it is a
  // terminal.
  void Lock(const std::string& path, const std::string& subject, struct stat& st,
            termios& settings);

  DeviceLock lock_;
  std::string warning_;
  bool terminal_ = false;
  bool exclusive_ = false;  // whether this door set the exclusive mode
};

}  // namespace cw
