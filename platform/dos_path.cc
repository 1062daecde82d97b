/*
 * Takes DOS paths apart and puts them together again as host paths. SplitDosPath does the parsing
 * for both public routes: SpellDosPath joins the components as written, while ResolveDosPath walks
 * them from the base, matching each against what the directory reached so far holds. The file tree
 * and the drive map are reached only through the functions the caller passes in.
 */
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

// Only a-z are folded, whatever the locale, so bytes above 127 must match exactly.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// An empty directory means the current one, so the name stays relative; the test for a trailing
// slash keeps the root from giving "//name".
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
  // Listings leave these two out, so they are answered here without a lookup.
  if (name == "." || name == "..") return Match{name, EntryKind::kDirectory};
  if (const EntryKind kind = lookup.kind(Join(dir, name)); kind != EntryKind::kMissing) {
    return Match{name, kind};
  }
  std::optional<Match> first;
  lookup.list(dir.empty() ? "." : dir, [&](std::string_view entry) {
    // Keeps the smallest match in byte order, whatever order the listing comes in: for
    // "player.dat", "PLAYER.DAT" wins over "Player.dat".
    if (SameIgnoringCase(entry, name) && (!first || entry < first->name)) {
      // The listing gives names only, so the kind stays open and is looked up only if the walk
      // needs it.
      first = Match{std::string(entry), std::nullopt};
    }
  });
  return first;
}

// A DOS path taken apart: the directory it starts from ("" is the current one) and its
// components as written. Throws for a name the system cannot take.
struct DosPathParts {
  std::string base;
  std::vector<std::string> components;
};
DosPathParts SplitDosPath(std::string_view dosPath,
                          const std::function<std::optional<std::string>(char)>& drive) {
  const std::string subject(dosPath);
  if (dosPath.empty() || dosPath.find('\0') != std::string_view::npos) {
    ThrowFileError(kBadFileName, subject, "",
                   dosPath.empty() ? "the name is empty" : "the name holds a NUL byte");
  }
  DosPathParts parts;
  std::string_view rest = dosPath;
  const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  if (hasDrive) {
    parts.base = drive(AsciiUpper(rest[0])).value_or("/");
    // An empty base would mean the current directory, so a drive assigned an empty text starts at
    // the root instead.
    if (parts.base.empty()) parts.base = "/";
    // What follows the colon counts from the drive's directory with or without a separator:
    // "C:LORD" and "C:\LORD" come to the same.
    rest.remove_prefix(2);
  } else if (IsSeparator(rest[0])) {
    parts.base = "/";
  }
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end - start > kLongestName) ThrowSystemError(ENAMETOOLONG, subject, "");
    // Empty pieces are dropped, so leading, doubled and trailing separators add nothing:
    // "\LORD\\PLAYER.DAT" gives LORD and PLAYER.DAT.
    if (end > start) parts.components.emplace_back(rest.substr(start, end - start));
    // Steps over the separator; after the last piece this passes the end of the text and stops the
    // loop.
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string DriveVariable(char drive) {
  return std::string("CHARMWRIGHT_DRIVE_") + AsciiUpper(drive);
}

std::string SpellDosPath(std::string_view dosPath,
                         const std::function<std::optional<std::string>(char)>& drive) {
  DosPathParts parts = SplitDosPath(dosPath, drive);
  std::string path = std::move(parts.base);
  for (const std::string& component : parts.components) path = Join(path, component);
  return path.empty() ? "." : path;
}

ResolvedPath ResolveDosPath(std::string_view dosPath, const PathLookup& lookup) {
  const std::string subject(dosPath);
  DosPathParts parts = SplitDosPath(dosPath, lookup.drive);
  const std::string& base = parts.base;
  const std::vector<std::string>& components = parts.components;

  ResolvedPath result{base, true};
  // Only a drive or separators were given, as in "C:" or "\", so the base itself is the answer.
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
      // Everything before the last component must be a directory, and a match found by listing has
      // not told its kind yet.
      const EntryKind kind =
          match->kind ? *match->kind : lookup.kind(Join(result.hostPath, match->name));
      if (kind != EntryKind::kDirectory) {
        ThrowSystemError(ENOTDIR, subject, Join(result.hostPath, match->name));
      }
      result.hostPath = Join(result.hostPath, match->name);
    } else {
      result.exists = match.has_value();
      // The name as it exists replaces the one typed; without a match the typed spelling stays,
      // ready for creating the file.
      result.hostPath = Join(result.hostPath, match ? match->name : components[i]);
    }
  }
  return result;
}

}  // namespace cw
