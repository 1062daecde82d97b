// A serial device held for one program: the UUCP lock file of the HDB convention in
// /var/lock (LCK..<device>, holding the owner's process number in ten characters and a line
// feed), which every program that follows the convention honours, root included. A lock
// whose owner no longer runs is stale and taken over.
#pragma once

#include <string>

namespace cw {

class DeviceLock {
 public:
  DeviceLock() = default;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock() { Release(); }

  // The directory lock files go into.
  static constexpr const char* kDirectory = "/var/lock";

  // Locks the device at `devicePath` (a symbolic link counts as the device it names).
  // Returns "" when the device is now ours, or when the lock directory is not writable (no
  // lock is kept then); otherwise why the device is busy.
  std::string Acquire(const std::string& devicePath);
  // Removes the lock file when it is still ours.
  void Release();
  // The lock file held, or "" (for removal from a signal handler).
  const std::string& path() const { return path_; }

  // The lock file's name for a device: the path below /dev with "/" written as "_"
  // ("/dev/ttyS0" gives LCK..ttyS0, "/dev/pts/3" LCK..pts_3).
  static std::string LockNameFor(const std::string& devicePath);

 private:
  std::string path_;
};

}  // namespace cw
