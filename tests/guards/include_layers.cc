/*
 * Checks the #include lines of a source tree against a table of layers and returns the breaches as
 * text. CheckTree walks the tree, sorts the source files it finds and hands each one's text to
 * ReadIncludes; each include then goes to IncludeViolation, along with whether its name was found
 * in the tree or among the generated headers. IncludeViolation touches no disk itself: it maps the
 * including file to an area with AreaOf, looks up that area's Rule and answers with a reason, or
 * "" when the include may stand. The area names tie the two tables together, so kAreas and Rules()
 * have to change in step.
 */
#include "tests/guards/include_layers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cw::test {

namespace {

namespace fs = std::filesystem;

// The areas of the tree, from the most specific: a file belongs to the first whose prefix
// starts its path. Each program's main.cc is an area of its own: it alone creates the real
// platform.
struct Area {
  // Compared as plain text; the closing slash keeps "door/" from also claiming a directory whose
  // name merely begins with "door".
  const char* prefix;
  // The key that Rule::area and Rule::areas are matched against, and the name shown in messages.
  const char* name;
};
// "door/main.cc" stops at its own entry, while "door/start_up.cc" falls through to "door/"; with
// "door/" placed higher, both would get the door's rule. An area added here needs an entry in
// Rules() too, unless IncludeViolation returns for it before the lookup, as it does for tests and
// bench.
constexpr std::array kAreas{
    Area{"platform/posix/", "platform/posix"},
    Area{"platform/scripted/", "platform/scripted"},
    Area{"platform/", "platform"},
    Area{"door/terminal/", "door/terminal"},
    Area{"door/hostdata/", "door/hostdata"},
    Area{"door/adventure/", "door/adventure"},
    Area{"door/main.cc", "door/main.cc"},
    Area{"door/", "door"},
    Area{"setup/main.cc", "setup/main.cc"},
    Area{"setup/", "setup"},
    Area{"tools/", "tools"},
    Area{"tests/", "tests"},
    Area{"bench/", "bench"},
};

std::string_view AreaOf(std::string_view path) {
  for (const Area& area : kAreas) {
    // substr cuts at the end of a short path instead of failing, so a path shorter than the prefix
    // simply compares unequal.
    if (path.substr(0, std::string_view(area.prefix).size()) == area.prefix) return area.name;
  }
  // No rule lists "", so an included path outside the areas is refused as well as an including
  // file outside them.
  return "";
}

// What each area may include: whole areas, and single headers of an area it may not
// otherwise reach. Dependencies point down only: the platform knows nothing above it, the
// terminal layer and the host data know nothing of each other, the installer shares nothing
// with the door but the platform and the node configuration's writer.
struct Rule {
  const char* area;
  // Matched by exact area name, not by prefix: "platform" does not open "platform/posix". An area
  // has to list itself for its files to include one another.
  std::vector<std::string_view> areas;
  // Full paths from the top of the tree, compared whole with the name in the include.
  std::vector<std::string_view> headers;
  bool systemHeaders;  // headers beyond the C++ standard library
  // Headers of the areas it may reach that it still may not include: the seams a program
  // does not take (the installer has no caller's line, the door sounds no tone).
  std::vector<std::string_view> notHeaders = {};
};

// The caller's line, in every form: the installer's code may include none of it.
const std::vector<std::string_view> kLineHeaders{"platform/caller_line.h",
                                                 "platform/posix/posix_caller_line.h",
                                                 "platform/posix/serial_device.h",
                                                 "platform/posix/stream_line.h",
                                                 "platform/posix/line_end.h",
                                                 "platform/posix/device_lock.h",
                                                 "platform/telnet.h"};
// The speaker: the door's code includes none of it.
const std::vector<std::string_view> kSpeakerHeaders{"platform/speaker.h",
                                                    "platform/posix/posix_speaker.h"};

// The table is built on the first call and lives until the program ends, so references to its
// elements stay valid. It copies kLineHeaders and kSpeakerHeaders at that moment, so those must
// already be constructed.
const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules{
      {"platform", {"platform"}, {}, false},
      {"platform/scripted", {"platform", "platform/scripted"}, {}, false},
      {"platform/posix", {"platform", "platform/posix"}, {}, true},
      {"door/terminal", {"platform", "door/terminal"}, {}, false, kSpeakerHeaders},
      {"door/hostdata", {"platform", "door/hostdata"}, {}, false, kSpeakerHeaders},
      {"door/adventure",
       {"platform", "door/terminal", "door/hostdata", "door/adventure"},
       {},
       false,
       kSpeakerHeaders},
      {"door",
       {"platform", "door/terminal", "door/hostdata", "door/adventure", "door"},
       {},
       false,
       kSpeakerHeaders},
      {"door/main.cc",
       {"platform", "platform/posix", "door/terminal", "door/hostdata", "door/adventure", "door"},
       {},
       false,
       kSpeakerHeaders},
      {"setup", {"platform", "setup"}, {"door/hostdata/node_config.h"}, false, kLineHeaders},
      {"setup/main.cc", {"platform", "platform/posix", "setup"}, {}, false, kLineHeaders},
      // The host stand-in reads and writes what the door and the installer share with the
      // host: the host data, and the installer's entries in the host's files.
      {"tools", {"platform", "platform/posix", "door/hostdata", "setup", "tools"}, {}, true},
  };
  return rules;
}

// Lists what a rule permits, for the refusal message: the setup rule gives "platform, setup,
// door/hostdata/node_config.h". Headers are always preceded by a comma, which relies on each rule
// naming at least one area.
std::string Joined(const Rule& rule) {
  std::string text;
  for (std::string_view area : rule.areas) text += (text.empty() ? "" : ", ") + std::string(area);
  for (std::string_view header : rule.headers) text += ", " + std::string(header);
  return text;
}

// Looks at the last extension only and is case-sensitive: "version.h.in" has the extension ".in"
// and is passed over.
bool IsSourceFile(const fs::path& path) {
  static const std::array<std::string_view, 5> kExtensions{".h", ".hpp", ".c", ".cc", ".cpp"};
  const std::string extension = path.extension().string();
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// Binary mode hands over the bytes unchanged, so ReadIncludes does its own line splitting. An
// empty file gives "".
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Works line by line on views into the text; only the header names are copied, so the result does
// not depend on the text staying alive.
std::vector<IncludeLine> ReadIncludes(std::string_view text) {
  std::vector<IncludeLine> includes;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then lands one past it and
    // the loop stops. A text that does end in a newline gets no extra empty line.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before any of the skips below, so that the number stays the line's place in the
    // file.
    ++number;
    // Shortens the captured view itself; it runs before the #, after it and after the word
    // include, since blanks may stand in all three places.
    auto skipBlanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    if (line.empty() || line.front() != '#') continue;
    line.remove_prefix(1);
    skipBlanks();
    // Only the first seven characters are compared; whatever follows the word is judged below by
    // its opening character.
    if (line.substr(0, 7) != "include") continue;
    line.remove_prefix(7);
    skipBlanks();
    // The name starts out empty and is filled only when both delimiters are found. A macro, or a
    // line with no closing delimiter, keeps "".
    IncludeLine include{number, !line.empty() && line.front() == '<', ""};
    const char close = include.angled ? '>' : '"';
    if (!line.empty() && (line.front() == '<' || line.front() == '"')) {
      // The search starts after the opening character, because a quote would otherwise find
      // itself. For <sys/types.h> the closing bracket is at 12, so 11 characters are taken from
      // position 1; a comment after it is ignored.
      const size_t last = line.find(close, 1);
      if (last != std::string_view::npos) include.name = std::string(line.substr(1, last - 1));
    }
    // Unreadable includes are kept too, so that IncludeViolation can refuse them instead of their
    // going unnoticed.
    includes.push_back(include);
  }
  return includes;
}

// Exact names only: "cstdio" is on the list but "stdio.h" is not, so the C spelling counts as a
// system header. A standard header missing from the list is treated the same way and has to be
// added before the layers can use it.
bool IsStandardHeader(std::string_view name) {
  static const std::vector<std::string_view> kHeaders{"algorithm",
                                                      "any",
                                                      "array",
                                                      "atomic",
                                                      "barrier",
                                                      "bit",
                                                      "bitset",
                                                      "cassert",
                                                      "cctype",
                                                      "cerrno",
                                                      "cfenv",
                                                      "cfloat",
                                                      "charconv",
                                                      "chrono",
                                                      "cinttypes",
                                                      "climits",
                                                      "clocale",
                                                      "cmath",
                                                      "codecvt",
                                                      "compare",
                                                      "complex",
                                                      "concepts",
                                                      "condition_variable",
                                                      "coroutine",
                                                      "csetjmp",
                                                      "csignal",
                                                      "cstdarg",
                                                      "cstddef",
                                                      "cstdint",
                                                      "cstdio",
                                                      "cstdlib",
                                                      "cstring",
                                                      "ctime",
                                                      "cuchar",
                                                      "cwchar",
                                                      "cwctype",
                                                      "deque",
                                                      "exception",
                                                      "execution",
                                                      "filesystem",
                                                      "format",
                                                      "forward_list",
                                                      "fstream",
                                                      "functional",
                                                      "future",
                                                      "initializer_list",
                                                      "iomanip",
                                                      "ios",
                                                      "iosfwd",
                                                      "iostream",
                                                      "istream",
                                                      "iterator",
                                                      "latch",
                                                      "limits",
                                                      "list",
                                                      "locale",
                                                      "map",
                                                      "memory",
                                                      "memory_resource",
                                                      "mutex",
                                                      "new",
                                                      "numbers",
                                                      "numeric",
                                                      "optional",
                                                      "ostream",
                                                      "queue",
                                                      "random",
                                                      "ranges",
                                                      "ratio",
                                                      "regex",
                                                      "scoped_allocator",
                                                      "semaphore",
                                                      "set",
                                                      "shared_mutex",
                                                      "source_location",
                                                      "span",
                                                      "sstream",
                                                      "stack",
                                                      "stdexcept",
                                                      "stop_token",
                                                      "streambuf",
                                                      "string",
                                                      "string_view",
                                                      "syncstream",
                                                      "system_error",
                                                      "thread",
                                                      "tuple",
                                                      "type_traits",
                                                      "typeindex",
                                                      "typeinfo",
                                                      "unordered_map",
                                                      "unordered_set",
                                                      "utility",
                                                      "valarray",
                                                      "variant",
                                                      "vector",
                                                      "version"};
  // A linear search, so the result does not depend on the list being sorted.
  return std::find(kHeaders.begin(), kHeaders.end(), name) != kHeaders.end();
}

// The first check that applies decides, so their order matters: the including file's area, a
// readable name, the free pass for tests and bench, angled includes, and only then the layer rules
// for quoted ones.
std::string IncludeViolation(const std::string& file, const IncludeLine& include, bool existsInTree,
                             bool generated) {
  const std::string_view area = AreaOf(file);
  if (area.empty()) return "the file lies in no layer of the tree";
  if (include.name.empty()) return "an include the guard cannot read";
  // Tests and the benchmark exercise every layer, both platforms and the system itself.
  if (area == "tests" || area == "bench") {
    // Quoted names must still resolve from the top of the tree or to a generated header; angled
    // ones are accepted unchecked.
    if (!include.angled && !existsInTree && !generated)
      return "no such file from the top of the tree";
    return "";
  }
  // The result is dereferenced without a test for the end, which holds because each area that gets
  // this far has a rule. Tests and bench have none and returned above.
  const Rule& rule =
      *std::find_if(Rules().begin(), Rules().end(), [&](const Rule& r) { return r.area == area; });
  // For angled includes the existence flags are not consulted; only the header list and the rule's
  // systemHeaders decide.
  if (include.angled) {
    if (IsStandardHeader(include.name) || rule.systemHeaders) return "";
    return std::string(area) +
           " may include only the C++ standard library: system headers belong in "
           "platform/posix/ and tools/";
  }
  // A header the build writes (the version) is a leaf any file may include.
  if (generated && !existsInTree) return "";
  // Checked before the layers because those go by the spelling alone: "terminal.h" matches no
  // prefix and would be reported as a layer breach rather than a wrong path. A name present both
  // in the tree and among the generated headers passes here and still has to obey the rule.
  if (!existsInTree)
    return "no such file from the top of the tree (includes name the path from there)";
  // Has to come before the area test: "platform/speaker.h" lies in "platform", which the door's
  // areas may reach, so that test would accept it.
  if (std::find(rule.notHeaders.begin(), rule.notHeaders.end(), include.name) !=
      rule.notHeaders.end()) {
    return std::string(area) + " does not take that seam: it may not include " + include.name;
  }
  const std::string_view target = AreaOf(include.name);
  // Either list is enough. From setup, "door/hostdata/node_config.h" fails on its area but passes
  // as a single header, while "door/hostdata/drop_file.h" fails on both.
  const bool allowed =
      std::find(rule.areas.begin(), rule.areas.end(), target) != rule.areas.end() ||
      std::find(rule.headers.begin(), rule.headers.end(), include.name) != rule.headers.end();
  if (allowed) return "";
  return std::string(area) + " may include only from " + Joined(rule);
}

TreeCheck CheckTree(const std::string& sourceDir, const std::vector<std::string>& generatedDirs) {
  TreeCheck check;
  const fs::path top(sourceDir);
  std::vector<fs::path> files;
  // A default-constructed iterator marks the end of the walk.
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      // Hidden directories (.git), the build/ directory at the top (where the scripts put
      // their builds and scratch files) and build trees elsewhere are not sources.
      const bool topBuild = path.parent_path() == top && path.filename() == "build";
      // A directory named build further down is still searched unless it holds a CMakeCache.txt.
      if (path.filename().string().front() == '.' || topBuild ||
          fs::exists(path / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSourceFile(path)) files.push_back(path);
  }
  // Directory order is unspecified; sorting keeps the file list and the violations in the same
  // order from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    // Relative to the top and with forward slashes, the form the prefixes in kAreas expect.
    const std::string file = fs::relative(path, top).generic_string();
    // Recorded whether or not the file has includes, so a caller can confirm that the walk reached
    // it.
    check.files.push_back(file);
    for (const IncludeLine& include : ReadIncludes(ReadWhole(path))) {
      // Angled and unreadable names are not looked up; both flags stay false for them.
      const bool inTree =
          !include.angled && !include.name.empty() && fs::is_regular_file(top / include.name);
      // One match in any of the directories is enough. It is worked out independently of inTree,
      // so both can be true.
      const bool generated =
          !include.angled && !include.name.empty() &&
          std::any_of(generatedDirs.begin(), generatedDirs.end(), [&](const std::string& dir) {
            return fs::is_regular_file(fs::path(dir) / include.name);
          });
      const std::string why = IncludeViolation(file, include, inTree, generated);
      if (why.empty()) continue;
      const char open = include.angled ? '<' : '"';
      const char close = include.angled ? '>' : '"';
      // Reads like a compiler message, for example door/terminal/port.cc:7: #include
      // "platform/speaker.h": and then the reason. An unreadable include shows empty quotes.
      check.violations.push_back(file + ":" + std::to_string(include.line) + ": #include " + open +
                                 include.name + close + ": " + why);
    }
  }
  return check;
}

}  // namespace cw::test
