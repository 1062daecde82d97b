#include "platform/dos_path.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_failure.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// The longest name a Linux file system takes for one component.
constexpr size_t kLongestName = 255;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

struct Match {
  std::string name;
  std::optional<EntryKind> kind;  // when looking for the name told it already
};

// The entry of `dir` that `name` stands for: the exact spelling when it exists, else the
// first (in sorted order, so the choice is stable) that differs only in letter case.
std::optional<Match> MatchComponent(const std::string& dir, const std::string& name,
                                    const PathLookup& lookup) {
  if (name == "." || name == "..") return Match{name, EntryKind::kDirectory};
  if (const EntryKind kind = lookup.kind(Join(dir, name)); kind != EntryKind::kMissing) {
    return Match{name, kind};
  }
  std::optional<Match> first;
  lookup.list(dir.empty() ? "." : dir, [&](std::string_view entry) {
    if (SameIgnoringCase(entry, name) && (!first || entry < first->name)) {
      first = Match{std::string(entry), std::nullopt};
    }
  });
  return first;
}

}  // namespace

std::string DriveVariable(char drive) {
  return std::string("CHARMWRIGHT_DRIVE_") + AsciiUpper(drive);
}

ResolvedPath ResolveDosPath(std::string_view dosPath, const PathLookup& lookup) {
  const std::string subject(dosPath);
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) {
    ThrowFileError(kBadFileName, subject, "",
                   dosPath.empty() ? "the name is empty" : "the name holds a NUL byte");
  }
  std::string base;  // "" is the current directory
  std::string_view rest = dosPath;
  const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (hasDrive) {
    base = lookup.drive(AsciiUpper(rest[0])).value_or("/");
    if (base.empty()) base = "/";
    rest.remove_prefix(2);
  } else if (IsSeparator(rest[0])) {
    base = "/";
  }

  std::vector<std::string> components;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end - start > kLongestName) ThrowSystemError(ENAMETOOLONG, subject, "");
    if (end > start) components.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }

  ResolvedPath result{base, true};
  if (components.empty()) {
    result.exists = lookup.kind(base.empty() ? "." : base) != EntryKind::kMissing;
    if (result.hostPath.empty()) result.hostPath = ".";
    return result;
  }
  for (size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    const std::optional<Match> match = MatchComponent(result.hostPath, components[i], lookup);
    if (!last) {
      if (!match) ThrowSystemError(ENOENT, subject, Join(result.hostPath, components[i]), false);
      const EntryKind kind =
          match->kind ? *match->kind : lookup.kind(Join(result.hostPath, match->name));
      if (kind != EntryKind::kDirectory) {
        ThrowSystemError(ENOTDIR, subject, Join(result.hostPath, match->name));
      }
      result.hostPath = Join(result.hostPath, match->name);
    } else {
      result.exists = match.has_value();
      result.hostPath = Join(result.hostPath, match ? match->name : components[i]);
    }
  }
  return result;
}

}  // namespace cw
