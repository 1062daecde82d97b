#include "tests/support/fault_injection.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <stdexcept>
#include "tests/support/faketime.h"

namespace cw::test {

namespace {

// Calls that change the file or directory named by a path argument.
const std::set<std::string> kPathChanges = {
    "truncate",  "rename", "renameat", "renameat2", "link",    "linkat",  "symlink",
    "symlinkat", "unlink", "unlinkat", "mkdir",     "mkdirat", "rmdir",   "chmod",
    "fchmodat",  "chown",  "lchown",   "fchownat",  "mknod",   "mknodat", "utimensat"};
// Calls that change the file behind a descriptor (and close, see below).
const std::set<std::string> kDescriptorChanges = {
    "write",           "writev",    "pwrite64", "pwritev",   "pwritev2",
    "ftruncate",       "fallocate", "fsync",    "fdatasync", "sync_file_range",
    "copy_file_range", "fchmod",    "fchown"};
const std::set<std::string> kOpens = {"open", "openat", "creat"};

bool OpensToWrite(const std::string& name, const std::string& args) {
  if (name == "creat") return true;
  for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"}) {
    if (args.find(flag) != std::string::npos) return true;
  }
  return false;
}

// The quoted strings of strace's argument text, without their quotes (escapes kept as
// strace writes them; file names of the tests need none).
struct Argument {
  std::string text;
  std::string directory;  // the path shown for the descriptor just before it, if any
};

std::vector<Argument> QuotedArguments(const std::string& args) {
  std::vector<Argument> out;
  std::string lastDirectory;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == '<') {
      const size_t end = args.find('>', i);
      if (end == std::string::npos) break;
      lastDirectory = args.substr(i + 1, end - i - 1);
      i = end;
    } else if (args[i] == '"') {
      std::string text;
      size_t j = i + 1;
      for (; j < args.size() && args[j] != '"'; ++j) {
        if (args[j] == '\\' && j + 1 < args.size()) text += args[j++];
        text += args[j];
      }
      if (!text.empty()) out.push_back({text, lastDirectory});
      lastDirectory.clear();
      i = j;
    } else if (args[i] == ',') {
      // A directory descriptor belongs to the argument right after it only.
      if (i + 2 < args.size() && args[i + 2] != '"') lastDirectory.clear();
    }
  }
  return out;
}

std::string Resolve(const Argument& argument) {
  if (argument.text.starts_with('/') || argument.directory.empty()) return argument.text;
  return argument.directory + "/" + argument.text;
}

// The path strace shows for the first descriptor argument ("3</tmp/x/INFO.1>").
std::string DescriptorPath(const std::string& args) {
  const size_t open = args.find('<');
  if (open == std::string::npos) return "";
  const size_t close = args.find('>', open);
  return close == std::string::npos ? "" : args.substr(open + 1, close - open - 1);
}

int LeadingNumber(const std::string& text) {
  int value = -1;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = (value < 0 ? 0 : value * 10) + (c - '0');
  }
  return value;
}

}  // namespace

std::string StraceProgram() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

RunOptions UnderStrace(RunOptions options, const std::string& program, TraceOptions trace) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  trace.tracedEnv["ASAN_OPTIONS"] = asan ? asan : "";
  if (!options.faketime.empty()) AddFaketime(trace.tracedEnv, options.faketime);
  trace.tracedEnv["ASAN_OPTIONS"] += ":detect_leaks=0";
  options.faketime.clear();
  options.args = StraceArguments(trace, program, options.args);
  return options;
}

std::vector<std::string> StraceArguments(const TraceOptions& options, const std::string& program,
                                         const std::vector<std::string>& args) {
  // -y shows the file behind each descriptor; -s 0 leaves the data out, so that what a
  // program writes never needs parsing.
  std::vector<std::string> out = {"-f", "-y", "-s", "0", "-o", options.traceFile};
  for (const std::string& path : options.paths) {
    out.push_back("-P");
    out.push_back(path);
  }
  if (!options.calls.empty()) {
    std::string calls;
    for (const std::string& call : options.calls) calls += (calls.empty() ? "" : ",") + call;
    out.insert(out.end(), {"-e", "trace=" + calls});
  } else if (options.paths.empty()) {
    out.insert(out.end(), {"-e", "trace=%file,%desc"});
  }
  if (options.fault) {
    const Fault& fault = *options.fault;
    out.push_back("-e");
    out.push_back("inject=" + fault.call + ":" + fault.action +
                  ":when=" + std::to_string(fault.when));
  }
  for (const auto& [key, value] : options.tracedEnv) {
    out.push_back("-E");
    out.push_back(key + "=" + value);
  }
  out.push_back(program);
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

std::vector<TracedCall> ReadTrace(const std::string& traceFile) {
  std::ifstream in(traceFile);
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::map<int, bool> unflushed;          // descriptor -> written since its last flush
  std::map<int, std::string> unfinished;  // pid -> the first half of a call another interrupted
  std::string line;
  while (std::getline(in, line)) {
    // "PID name(args) = result", possibly split by another process's call.
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const int pid = LeadingNumber(line);
    // strace pads short process ids.
    std::string rest = line.substr(line.find_first_not_of(' ', space));
    if (const size_t cut = rest.find(" <unfinished ...>"); cut != std::string::npos) {
      unfinished[pid] = rest.substr(0, cut);
      continue;
    }
    if (rest.starts_with("<... ")) {
      const size_t resumed = rest.find(" resumed>");
      if (resumed == std::string::npos || !unfinished.count(pid)) continue;
      rest = unfinished[pid] + rest.substr(resumed + 9);
      unfinished.erase(pid);
    }
    // strace pads a short call with spaces to the column of its result: "close(3)    = 0".
    // A call left out here would number every later call of its name wrongly.
    const size_t paren = rest.find('(');
    const size_t resultAt = rest.rfind(" = ");
    const size_t equals =
        resultAt == std::string::npos ? std::string::npos : rest.find_last_not_of(' ', resultAt);
    if (paren == std::string::npos || equals == std::string::npos || equals < paren ||
        rest[equals] != ')') {
      continue;
    }
    TracedCall call;
    call.name = rest.substr(0, paren);
    if (call.name.empty() ||
        call.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      continue;
    const std::string args = rest.substr(paren + 1, equals - paren - 1);
    const std::string result = rest.substr(resultAt + 3);
    call.line = line;
    call.when = ++counts[call.name];
    call.failed = result.starts_with("-1 ");
    call.injected = result.find("(INJECTED)") != std::string::npos || result.starts_with("?");

    const std::vector<Argument> quoted = QuotedArguments(args);
    if (kOpens.count(call.name) || kPathChanges.count(call.name)) {
      for (const Argument& argument : quoted) {
        call.paths += (call.paths.empty() ? "" : " -> ") + Resolve(argument);
      }
    } else {
      call.paths = DescriptorPath(args);
    }
    const int fd = LeadingNumber(args);
    if (kOpens.count(call.name)) {
      call.changesFiles = OpensToWrite(call.name, args);
      if (const int opened = LeadingNumber(result); opened >= 0) unflushed[opened] = false;
    } else if (call.name == "close") {
      // A close can report a delayed write error, so it counts while writes on the
      // descriptor wait for a flush; once a flush has confirmed them, it has nothing left to
      // lose.
      call.changesFiles = unflushed[fd];
      unflushed.erase(fd);
    } else {
      call.changesFiles = kPathChanges.count(call.name) || kDescriptorChanges.count(call.name);
      if (kDescriptorChanges.count(call.name) && !call.failed) {
        unflushed[fd] = call.name != "fsync" && call.name != "fdatasync";
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::set<std::string> PathsUnder(const std::vector<TracedCall>& calls, const std::string& root) {
  std::set<std::string> paths;
  const auto take = [&](const std::string& path) {
    if (path.starts_with(root + "/")) paths.insert(path);
  };
  for (const TracedCall& call : calls) {
    for (size_t at = 0; at < call.line.size();) {
      // Every path strace shows: quoted names and the files behind descriptors.
      const size_t open = call.line.find_first_of("\"<", at);
      if (open == std::string::npos) break;
      const char closing = call.line[open] == '"' ? '"' : '>';
      const size_t close = call.line.find(closing, open + 1);
      if (close == std::string::npos) break;
      take(call.line.substr(open + 1, close - open - 1));
      at = close + 1;
    }
  }
  return paths;
}

}  // namespace cw::test
