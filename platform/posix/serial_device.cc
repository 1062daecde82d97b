#include "platform/posix/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/runtime_error.h"

namespace cw {

namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

// Whether this process counts as a member of group `gid` for the device's permissions.
bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == gid) return true;
  }
  return false;
}

std::string GroupName(gid_t gid) {
  if (const group* g = ::getgrgid(gid)) return g->gr_name;
  return std::to_string(gid);
}

std::string UserName(uid_t uid) {
  if (const passwd* p = ::getpwuid(uid)) return p->pw_name;
  return std::to_string(uid);
}

// Why this user may not open the device, in the words that tell the system operator what to
// change: the group whose members may, or the owner alone.
std::string PermissionReason(const std::string& path, int err) {
  std::string reason = Reason(err);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return reason;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (groupMayUse && !InGroup(st.st_gid)) {
    return reason + ": the device belongs to group " + GroupName(st.st_gid) +
           ", which this user is not in";
  }
  return reason + ": the device (owner " + UserName(st.st_uid) + ", group " + GroupName(st.st_gid) +
         ", mode " + mode + ") may not be read and written by this user";
}

}  // namespace

void SerialDevice::Open(const std::string& path, const std::string& subject, int64_t speed) {
  struct stat st;
  termios settings;
  Lock(path, subject, st, settings);
  // A line is a terminal, a pipe or a socket; a plain file, a directory or /dev/null is not.
  if (!terminal_ && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    Release();
    throw RuntimeError(kDeviceUnavailable, subject, "", "not a terminal, pipe or socket");
  }
  if (terminal_ && !SetRaw(speed, settings)) {
    Release();
    throw RuntimeError(kDeviceUnavailable, subject);
  }
}

void SerialDevice::Lock(const std::string& path, const std::string& subject, struct stat& st,
                        termios& settings) {
  // The lock file is looked at only once the device's flock is held (or when the device cannot
  // be opened, to say who has it): a device whose lock file has a live owner is opened, found
  // locked and closed, nothing sent and nothing of its settings or modes changed.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A live owner's lock file says best why the device is not this door's.
    if (std::string busy = DeviceLock::InUseBy(DeviceLock::DevicePath(-1, path)); !busy.empty()) {
      throw RuntimeError(kDeviceUnavailable, subject, path, busy);
    }
    std::string why = Reason(err);
    if (err == EBUSY) why = "in use (opened exclusively by another program)";
    if (err == EACCES || err == EPERM) why = PermissionReason(path, err);
    throw RuntimeError(err == ENAMETOOLONG ? kBadFileName : kDeviceUnavailable, subject, path, why);
  }
  readFd_ = writeFd_ = fd;
  // Every door takes the device's flock first and keeps it to its end, so a second door
  // stops here, root too (whom the exclusive mode does not stop), whatever state the first
  // door's lock file is in; and only the holder judges, removes or makes the lock file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    std::string busy = "cannot be locked: " + Reason(err);
    if (err == EWOULDBLOCK) {
      busy = DeviceLock::InUseBy(DeviceLock::DevicePath(fd, path));
      if (busy.empty()) busy = "in use (locked by another program)";
    }
    Release();
    throw RuntimeError(kDeviceUnavailable, subject, path, busy);
  }
  // What the device is, asked once: the line's own descriptor answers Is() from it too.
  if (::fstat(fd, &st) != 0) {
    Release();
    throw RuntimeError(kDeviceUnavailable, subject);
  }
  NoteFile(st);
  terminal_ = ::tcgetattr(fd, &settings) == 0;
  if (S_ISCHR(st.st_mode)) {
    // The lock file for every program that honours the convention.
    const std::string device = DeviceLock::DevicePath(fd, path);
    if (const std::string busy = lock_.Acquire(device); !busy.empty()) {
      Release();
      throw RuntimeError(kDeviceUnavailable, subject, path, busy);
    }
    if (!lock_.warning().empty()) warning_ = subject + ": " + lock_.warning();
  }
  // And the exclusive mode for every other opener.
  if (terminal_) exclusive_ = ::ioctl(fd, TIOCEXCL) == 0;
}

void SerialDevice::Release() {
  // The lock file goes while the device's flock is still held, so that the next door never
  // finds it.
  lock_.Release();
  if (readFd_ < 0) return;
  // The exclusive mode is the terminal's, not the descriptor's: only the door that set it
  // clears it (a door refused by the flock leaves the holder's as it is), so that the next
  // program may open the device again.
  if (exclusive_) ::ioctl(readFd_, TIOCNXCL);
  exclusive_ = false;
  ::close(readFd_);
  readFd_ = writeFd_ = -1;
}

ssize_t SerialDevice::WriteSome(std::string_view bytes) {
  // The descriptor is the door's own, opened non-blocking.
  return ::write(writeFd_, bytes.data(), bytes.size());
}

}  // namespace cw
