// A serial device held for one program: the UUCP lock file of the HDB convention in
// /var/lock (LCK..<device>, holding the owner's process number in ten characters and a line
// feed), which every program that follows the convention honours, root included.
//
// The lock file is written whole in /var/lock before it has its name (a file no name reaches
// yet, or one under a temporary name of its own) and then link()ed into place, so no crash
// ever leaves an empty or half-written one, and of two programs only one can make it. A lock file
// that names no running process (empty, no number, a number not above 0, no such process, a process
// that has ended, or not a regular file at all) is stale, and so is one whose process provably
// started after the file was written (its number was given out again): such a lock is removed and
// the device locked anew. A live process that started before the file is its owner, whether or not
// it has opened the device yet.
//
// Judging and removing a stale lock is safe only while no other door can be doing the same:
// the door holds flock() on the open device around Acquire (serial_device.cc), so that no door
// removes a lock another door has just made.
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

  // Locks the device whose own path (DevicePath) is `device`: the lock file is made at once,
  // and what stands in its way judged. Returns "" when the device is now ours, or when no lock
  // file can be kept for it: the lock directory is not writable, or a stale lock stands there
  // that this process may not remove (another user's, in the sticky /var/lock), which
  // warning() then tells. Otherwise why the device is in use.
  std::string Acquire(const std::string& device);
  // Removes the lock file when it is still ours.
  void Release();
  // The lock file held, or "" (for removal from a signal handler).
  const std::string& path() const { return path_; }
  // Why the last Acquire holds the device without a lock file although one is in the way,
  // or "".
  const std::string& warning() const { return warning_; }

  // "in use by process N (lock file ...)" when the device's lock file has a live owner as
  // Acquire judges it, else "". Only looks; removes nothing.
  static std::string InUseBy(const std::string& device);

  // The device's own path, the one its lock file is named for: `path` through every
  // symbolic link, as the descriptor `fd` opened from it says, or realpath() when `fd` is -1
  // or /proc cannot tell; `path` itself when neither can.
  static std::string DevicePath(int fd, const std::string& path);

  // The lock file's name for a device: the path below /dev with "/" written as "_"
  // ("/dev/ttyS0" gives LCK..ttyS0, "/dev/pts/3" LCK..pts_3).
  static std::string LockNameFor(const std::string& devicePath);

 private:
  std::string path_;
  std::string warning_;
};

}  // namespace cw
