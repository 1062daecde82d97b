// What a CHARMWRIGHT_COMn value names, and whether a descriptor is such a line: the
// platform settings of the caller's line, read in one place.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace cw {

struct LineName {
  enum class Kind { kStdio, kDescriptor, kDevice };
  Kind kind = Kind::kDevice;
  bool telnet = false;
  int fd = -1;       // kDescriptor
  std::string path;  // kDevice
};

// CHARMWRIGHT_COMn, or /dev/ttyS<n-1> when that is unset.
std::string LineSettingFor(int comPort);

// Takes a COMn value apart: "stdio", "fd:N", either with "telnet:" in front, or a device
// path. nullopt for one that cannot name a line ("fd:x", "telnet:/dev/ttyS0").
std::optional<LineName> ParseLineName(std::string_view value);

// Whether what fstat() said of two descriptors is the same line: the same terminal device
// (/dev/tty being the controlling terminal's), or the same file, pipe or socket.
bool SameStat(const struct stat& a, const struct stat& b);

// Whether descriptor `fd` is, or may become, the caller's line: the same file as any
// CHARMWRIGHT_COMn that is set. A set value that does not parse, or names no device or open
// descriptor, counts as stdio does: standard input and output, and what is the same file.
bool IsAConfiguredLine(int fd);

}  // namespace cw
