/*
 * Makes the contents and paths of lock files, looks for temporary ones left in the lock directory,
 * and keeps a forked child alive whose number a lock can name.
 */
#include "tests/support/lock_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/device_lock.h"

namespace cw::test {

std::string HdbLock(pid_t pid) {
  // Padded on the left: 1234 becomes six spaces, four digits and the line feed, which fit with the
  // closing zero byte.
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

std::string BinaryLock(pid_t pid) {
  const auto number = static_cast<int32_t>(pid);
  char bytes[sizeof number];
  std::memcpy(bytes, &number, sizeof number);
  return std::string(bytes, sizeof bytes);
}

std::string LockFileOf(const std::string& device) {
  return std::string(DeviceLock::kDirectory) + "/" + DeviceLock::LockNameFor(device);
}

bool TemporaryLockLeft(pid_t pid) {
  // The dot after the number keeps process 12 from matching a file of process 123.
  const std::string prefix = "LTMP." + std::to_string(pid) + ".";
  DIR* dir = ::opendir(DeviceLock::kDirectory);
  if (dir == nullptr) return false;
  bool left = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string(entry->d_name).starts_with(prefix)) left = true;
  }
  ::closedir(dir);
  return left;
}

LiveProcess::LiveProcess() : pid_(::fork()) {
  if (pid_ == 0) {
    // Nothing of the test's: not its terminals either.
    ::close_range(3, ~0U, 0);
    ::pause();
    ::_exit(0);
  }
}

void LiveProcess::End() {
  // Covers a repeated End() and a failed fork, whose -1 would make kill signal every process it
  // may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace cw::test
