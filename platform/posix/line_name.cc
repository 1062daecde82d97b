#include "platform/posix/line_name.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace cw {

namespace {

// /dev/tty is the process's controlling terminal under another name: it stands for that
// terminal's own device, so that the two names compare as the one terminal they are.
dev_t TerminalDevice(dev_t device) {
  if (device != makedev(5, 0)) return device;
  const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return device;
  unsigned int real = 0;
  const bool known = ::ioctl(fd, TIOCGDEV, &real) == 0;
  ::close(fd);
  return known ? static_cast<dev_t>(real) : device;
}

}  // namespace

bool SameStat(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) {
    return a.st_rdev == b.st_rdev || TerminalDevice(a.st_rdev) == TerminalDevice(b.st_rdev);
  }
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string LineSettingFor(int comPort) {
  const std::string variable = "CHARMWRIGHT_COM" + std::to_string(comPort);
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') {
    return value;
  }
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::optional<LineName> ParseLineName(std::string_view value) {
  LineName name;
  constexpr std::string_view kTelnet = "telnet:";
  if (value.substr(0, kTelnet.size()) == kTelnet) {
    name.telnet = true;
    value.remove_prefix(kTelnet.size());
  }
  if (value == "stdio") {
    name.kind = LineName::Kind::kStdio;
  } else if (value.substr(0, 3) == "fd:") {
    const std::string_view digits = value.substr(3);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    name.kind = LineName::Kind::kDescriptor;
    name.fd = std::atoi(std::string(digits).c_str());
  } else {
    // A device is opened by the door itself; telnet is spoken only on lines handed over.
    if (name.telnet || value.empty() || value.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    name.path = value;
  }
  return name;
}

bool IsAConfiguredLine(int fd) {
  struct stat target;
  if (::fstat(fd, &target) != 0) return false;
  // Whether `fd` is standard input or output, asked only when a setting needs it.
  std::optional<bool> standard;
  auto standardLine = [&] {
    if (!standard) {
      auto same = [&](int other) {
        struct stat st;
        return other == fd || (::fstat(other, &st) == 0 && SameStat(target, st));
      };
      standard = same(STDIN_FILENO) || same(STDOUT_FILENO);
    }
    return *standard;
  };
  for (int port = 1; port <= 4; ++port) {
    const std::string variable = "CHARMWRIGHT_COM" + std::to_string(port);
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') continue;
    // A value that does not parse, or names nothing there is, leaves the caller's line
    // unknown: it may be what the door was given on standard input and output, as with stdio.
    const std::optional<LineName> name = ParseLineName(value);
    if (!name) {
      if (standardLine()) return true;
      continue;
    }
    switch (name->kind) {
      case LineName::Kind::kStdio:
        if (standardLine()) return true;
        break;
      case LineName::Kind::kDescriptor: {
        struct stat lent;
        if (::fstat(name->fd, &lent) != 0 ? standardLine() : SameStat(target, lent)) return true;
        break;
      }
      case LineName::Kind::kDevice: {
        struct stat device;
        if (::stat(name->path.c_str(), &device) != 0 ? standardLine() : SameStat(target, device)) {
          return true;
        }
        break;
      }
    }
  }
  return false;
}

}  // namespace cw
