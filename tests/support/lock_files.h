// UUCP lock files as tests plant and look for them in /var/lock, and processes for them to
// name.
#pragma once

#include <sys/types.h>

#include <string>

namespace cw::test {

// A lock file's content for `pid` in the HDB form: ten characters and a line feed.
std::string HdbLock(pid_t pid);

// A lock file's content for `pid` in the binary form of older UUCP programs: the number as
// this machine's own four-byte integer, nothing else.
std::string BinaryLock(pid_t pid);

// The lock file of the device at `device`.
std::string LockFileOf(const std::string& device);

// Whether a temporary lock file of process `pid` is left in the lock directory.
bool TemporaryLockLeft(pid_t pid);

// A process of the test's that runs until the object goes (or End()), and never opens any
// device.
class LiveProcess {
 public:
  LiveProcess();
  ~LiveProcess() { End(); }
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  pid_t pid() const { return pid_; }
  // Ends the process; its number then names no process.
  void End();

 private:
  pid_t pid_;
};

}  // namespace cw::test
