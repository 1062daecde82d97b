#include "platform/posix/lock_owner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace cw {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

// The boot time in /proc/stat is given in whole seconds: a process's start worked out from it
// may be up to a second off, so it counts as later than a lock only by more than that.
constexpr int64_t kStartSlackNanos = kNanosPerSecond;

std::atomic<pid_t> gThisProcess{0};  // 0 until asked, and again in a child made by fork()

void ForgetThisProcess() {
  gThisProcess.store(0, std::memory_order_relaxed);
}

// A file of /proc, whole ("" when it cannot be read).
std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// When a file was last written, in nanoseconds since the epoch. Asked of the kernel itself:
// libfaketime, which the tests run the door under, shifts the times that stat() reports but
// not the process start times of /proc, and the two are compared.
std::optional<int64_t> WrittenAt(int fd) {
  struct statx st;
  std::memset(&st, 0, sizeof st);
  if (::syscall(SYS_statx, fd, "", AT_EMPTY_PATH, STATX_MTIME, &st) != 0 ||
      !(st.stx_mask & STATX_MTIME)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(st.stx_mtime.tv_sec) * kNanosPerSecond + st.stx_mtime.tv_nsec;
}

// What /proc tells of a running process.
struct ProcessState {
  bool ended = false;     // a zombie: it holds nothing any more
  int64_t startedAt = 0;  // nanoseconds since the epoch, to within the boot time's second
};

std::optional<ProcessState> LookAtProcess(pid_t pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so fields are
  // counted from the last ")". The state is field 3, the start time (clock ticks after boot)
  // field 22.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(stat).substr(close + 1);
  std::string_view fields[20];
  for (std::string_view& field : fields) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const size_t end = rest.find(' ');
    field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  const std::string boot = ReadProcFile("/proc/stat");
  const size_t at = boot.find("\nbtime ");
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (at == std::string::npos || ticksPerSecond <= 0) return std::nullopt;
  const long long bootSeconds = std::strtoll(boot.c_str() + at + 7, nullptr, 10);
  const unsigned long long ticks = std::strtoull(std::string(fields[19]).c_str(), nullptr, 10);
  ProcessState state;
  state.ended = fields[0] == "Z" || fields[0] == "X";
  state.startedAt = static_cast<int64_t>(bootSeconds) * kNanosPerSecond +
                    static_cast<int64_t>(ticks / static_cast<unsigned long long>(ticksPerSecond)) *
                        kNanosPerSecond +
                    static_cast<int64_t>(ticks % static_cast<unsigned long long>(ticksPerSecond)) *
                        kNanosPerSecond / ticksPerSecond;
  return state;
}

}  // namespace

pid_t ThisProcess() {
  static const bool forgetsInChild = ::pthread_atfork(nullptr, nullptr, ForgetThisProcess) == 0;
  pid_t pid = gThisProcess.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = ::getpid();
    if (forgetsInChild) gThisProcess.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

LockOwner ReadLockOwner(int fd) {
  char text[64];
  ssize_t n;
  do {
    n = ::pread(fd, text, sizeof text, 0);
  } while (n < 0 && errno == EINTR);
  LockOwner owner;
  if (n < 0) {
    owner.unreadable = std::strerror(errno);
    return owner;
  }
  if (n == 0) {
    owner.stale = "it is empty";
    return owner;
  }
  const std::string_view content(text, static_cast<size_t>(n));
  size_t at = 0;
  while (at < content.size() && std::isspace(static_cast<unsigned char>(content[at]))) ++at;
  const size_t start = at;
  if (at < content.size() && (content[at] == '-' || content[at] == '+')) ++at;
  const size_t digits = at;
  unsigned long long value = 0;
  while (at < content.size() && content[at] >= '0' && content[at] <= '9') {
    if (value <= static_cast<unsigned long long>(INT_MAX)) value = value * 10 + (content[at] - '0');
    ++at;
  }
  // The number may be followed by more (some programs add their name), never run into it.
  if (at == digits ||
      (at < content.size() && !std::isspace(static_cast<unsigned char>(content[at])))) {
    // Older UUCP programs write the number as the machine's own four-byte integer and nothing
    // else: a live one of them holds the device as surely as any other.
    if (content.size() == sizeof(int32_t)) {
      int32_t binary = 0;
      std::memcpy(&binary, content.data(), sizeof binary);
      if (binary > 0) {
        owner.pid = static_cast<pid_t>(binary);
      } else {
        owner.stale = "its process number " + std::to_string(binary) + " is not above 0";
      }
      return owner;
    }
    owner.stale = "it holds no process number";
    return owner;
  }
  const std::string number(content.substr(start, at - start));
  if (content[start] == '-' || value == 0) {
    owner.stale = "its process number " + number + " is not above 0";
  } else if (value > static_cast<unsigned long long>(INT_MAX)) {
    owner.stale = "no process has the number " + number;
  } else {
    owner.pid = static_cast<pid_t>(value);
  }
  return owner;
}

std::string NotTheOwner(pid_t pid, int fd) {
  const std::optional<int64_t> writtenAt = WrittenAt(fd);
  const std::string process = "process " + std::to_string(pid);
  if (::kill(pid, 0) != 0 && errno == ESRCH) return process + " does not run";
  const std::optional<ProcessState> state = LookAtProcess(pid);
  if (!state) return "";  // nothing proves it gone
  if (state->ended) return process + " has ended";
  if (writtenAt && state->startedAt >= *writtenAt + kStartSlackNanos) {
    return process + " started after the lock file was written";
  }
  return "";
}

}  // namespace cw
