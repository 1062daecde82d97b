#include "tests/crash/fault_sweep.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/built_program.h"
#include "tests/support/fault_injection.h"
#include "tests/support/temp_dir.h"

namespace cw::test {

namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 128 + 9;
constexpr std::string_view kErrorLog = "DOOR.ERR";
constexpr std::string_view kLockFile = "CWRIGHT.LCK";

bool IsLockFile(const std::string& name) {
  return name == kLockFile || name.ends_with("/" + std::string(kLockFile));
}
constexpr char kUnnamed[] = "(no name)";

// One entry of a tree: a file's content and mode, where a link points, or a directory.
struct Entry {
  char kind = 'f';  // 'f' file, 'l' link, 'd' directory, 's' socket
  std::string content;
  unsigned mode = 0;
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;  // by the path below the root

// Copies what a run left at `from` to `to`, its directories made as they were; a socket (one
// nobody listens at any more) is made anew, bound and closed.
void CopyLeftover(const std::string& from, const std::string& to) {
  const fs::path parent = fs::path(from).parent_path();
  const fs::path toParent = fs::path(to).parent_path();
  if (!fs::exists(toParent)) {
    fs::create_directories(toParent);
    fs::permissions(toParent, fs::status(parent).permissions());
  }
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", to.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot make a socket at " + to);
    }
    ::close(fd);
    ::chmod(to.c_str(), st.st_mode & 07777);
    return;
  }
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Whether a call's paths are the watch's directory or socket alone (never a host file).
bool IsWatchCall(const std::string& paths) {
  return paths.starts_with("LORD/CWRIGHT.W") && paths.find(' ') == std::string::npos;
}

Tree Snapshot(const std::string& root) {
  Tree tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = item.path().lexically_relative(root).string();
    struct stat st;
    if (::lstat(item.path().c_str(), &st) != 0) continue;
    Entry entry;
    entry.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      entry.kind = 'l';
      entry.content = fs::read_symlink(item.path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISSOCK(st.st_mode)) {
      entry.kind = 's';  // the watch's socket a killed door left
    } else {
      entry.content = ReadHostFile(item.path().string());
    }
    tree[name] = entry;
  }
  return tree;
}

std::string Describe(const Entry* entry) {
  if (entry == nullptr) return "missing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", entry->mode);
  if (entry->kind == 'l') return "a link to " + entry->content;
  if (entry->kind == 'd') return "a directory";
  if (entry->kind == 's') return std::string("a socket, mode ") + mode;
  return std::to_string(entry->content.size()) + " bytes, mode " + mode;
}

const Entry* Find(const Tree& tree, const std::string& name) {
  const auto it = tree.find(name);
  return it == tree.end() ? nullptr : &it->second;
}

bool Same(const Entry* a, const Entry* b) {
  return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
}

std::string Relative(std::string text, const std::string& root) {
  for (size_t at = text.find(root + "/"); at != std::string::npos; at = text.find(root + "/"))
    text.erase(at, root.size() + 1);
  return text;
}

// `paths` with every `prefix` followed by a number as `prefix` + `name`.
std::string WithoutNumbers(std::string paths, const std::string& prefix, const std::string& name) {
  for (size_t at = paths.find(prefix); at != std::string::npos;
       at = paths.find(prefix, at + prefix.size())) {
    const size_t from = at + prefix.size();
    size_t end = from;
    while (end < paths.size() && paths[end] >= '0' && paths[end] <= '9') ++end;
    if (end > from) paths.replace(from, end - from, name);
  }
  return paths;
}

// The paths of a call as they stay the same from run to run: a file without a name that the
// program created in a directory of the tree shows as "<dir>/#<its inode number>", and the
// name a descriptor has in /proc holds its number, which depends on what the process
// inherited.
std::string StableNames(const std::string& paths) {
  return WithoutNumbers(WithoutNumbers(paths, "/#", kUnnamed), "/proc/self/fd/", "N");
}

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < content.size();) {
    size_t end = std::min(content.find('\n', at), content.size());
    const size_t next = end + 1;
    if (end > at && content[end - 1] == '\r') --end;
    lines.push_back(content.substr(at, end - at));
    at = next;
  }
  return lines;
}

bool Marked(const std::string& line, const ModuleListing& listing) {
  return std::any_of(
      listing.markers.begin(), listing.markers.end(),
      [&](const std::string& marker) { return line.find(marker) != std::string::npos; });
}

// Whether a file shows the module: a line holds one of its markers.
bool Shows(const std::string& content, const ModuleListing& listing) {
  const std::vector<std::string> lines = Lines(content);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return Marked(line, listing); });
}

// How often the listing's entry stands in `content` from the start of a line.
int Entries(const std::string& content, const ModuleListing& listing) {
  int count = 0;
  for (size_t at = content.find(listing.entry); at != std::string::npos;
       at = content.find(listing.entry, at + 1)) {
    if (at == 0 || content[at - 1] == '\n') ++count;
  }
  return count;
}

std::string ContentOf(const Entry* entry) {
  return entry == nullptr ? "" : entry->content;
}

// Empty when `content` lists the module exactly once: its entry once, and no other line that
// holds a marker or repeats one of the entry's lines (a second separator). Else what is wrong.
std::string NotListedOnce(const std::string& content, const ModuleListing& listing) {
  const std::vector<std::string> entryLines = Lines(listing.entry);
  int moduleLines = 0;
  for (const std::string& line : Lines(content)) {
    if (Marked(line, listing) ||
        std::find(entryLines.begin(), entryLines.end(), line) != entryLines.end())
      ++moduleLines;
  }
  const int entries = Entries(content, listing);
  const int others = moduleLines - entries * static_cast<int>(entryLines.size());
  if (entries == 1 && others == 0) return "";
  return listing.file + " holds the module's entry " + std::to_string(entries) + " times and " +
         std::to_string(others) + " other lines of the module's";
}

// A small file's content as text, line ends shown.
std::string Shown(const Entry* entry) {
  if (entry == nullptr || entry->kind != 'f' || entry->content.size() > 400) return Describe(entry);
  std::string text;
  for (const char c : entry->content)
    text += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return "\"" + text + "\"";
}

bool IsUnnamed(const std::string& paths) {
  return paths.find(std::string("/#") + kUnnamed) != std::string::npos;
}

std::string Label(const TracedCall& call, const std::string& action) {
  const std::string fault = action.find("signal=SIGKILL") != std::string::npos
                                ? "SIGKILL"
                                : action.substr(action.find("error=") + 6);
  return fault + " at " + call.name + " #" + std::to_string(call.when) + " (" + call.paths + ")";
}

// Programs started from several threads: one at a time, so that no child inherits another
// run's terminals in the moment before they are marked close-on-exec.
std::mutex startLock;

struct Outcome {
  int status = -1;
  std::string errorOutput;
};

class Sweep {
 public:
  Sweep(const SweepScenario& scenario, std::string& figures)
      : scenario_(scenario), figures_(figures) {
    scenario_.prepare(template_.path());
  }

  std::vector<std::string> Run() {
    const auto started = std::chrono::steady_clock::now();
    if (StraceProgram().empty()) return {"strace is not installed (scripts/lib/ensure-tools.sh)"};
    if (!Reference() || !Enumerate() || !FollowUpReference()) return problems_;
    std::vector<std::pair<TracedCall, std::string>> cases;
    for (const std::vector<TracedCall>* calls : {&calls_, &unnamed_}) {
      for (const TracedCall& call : *calls) {
        if (!call.changesFiles) continue;
        for (const char* action : {"signal=SIGKILL", "error=ENOSPC", "error=EIO"})
          cases.emplace_back(call, action);
      }
    }
    if (cases.empty()) {
      Problem("the run changed no file: there is nothing to sweep");
      return problems_;
    }
    std::atomic<size_t> next = 0;
    std::vector<std::thread> workers;
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < count; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < cases.size(); i = next++)
          RunCase(cases[i].first, cases[i].second);
      });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char time[32];
    std::snprintf(time, sizeof time, "%.1f s", seconds);
    figures_ = scenario_.name + ": " + std::to_string(cases.size() / 3) + " file-changing calls, " +
               std::to_string(cases.size()) + " faulted runs in " + time +
               (leftovers_.empty() ? "" : "; left behind and cleared by the next run: ");
    for (const auto& [name, times] : leftovers_)
      figures_ += name + " (" + std::to_string(times) + " runs) ";
    std::sort(accepted_.begin(), accepted_.end());
    accepted_.erase(std::unique(accepted_.begin(), accepted_.end()), accepted_.end());
    if (!accepted_.empty())
      figures_ += "; status 0 with the new files after a failure of a call that fails anyway:";
    for (const std::string& call : accepted_) figures_ += " " + call;
    std::sort(watchOff_.begin(), watchOff_.end());
    watchOff_.erase(std::unique(watchOff_.begin(), watchOff_.end()), watchOff_.end());
    if (!watchOff_.empty()) figures_ += "; the watch off and the visit saved after a failure of:";
    for (const std::string& call : watchOff_) figures_ += " " + call;
    std::sort(problems_.begin(), problems_.end());
    return problems_;
  }

 private:
  void Problem(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    problems_.push_back(text);
  }

  // A fresh copy of the tree as it stands before the run.
  void Prepare(const std::string& root) {
    fs::copy(template_.path(), root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  std::vector<std::string> TracedPaths(const std::string& root) const {
    std::vector<std::string> paths = {root};
    for (const std::string& path : paths_) paths.push_back(root + "/" + path);
    return paths;
  }

  // Runs the program on `root`; cwsetup gets `keys`.
  Outcome Play(const std::string& root, const TraceOptions* trace, const std::string& keys) const {
    const bool door = scenario_.program == "cwright1";
    const std::string program = BuiltProgram(scenario_.program);
    RunOptions options;
    options.env = {{"CHARMWRIGHT_DRIVE_C", root}};
    options.cwd = root;
    options.errors = ErrorsTo::kCapture;
    if (!door) options.console = TerminalStart::kCooked;
    if (!door) options.lineVariable.clear();
    options.args = scenario_.args;
    options.faketime = scenario_.faketime;
    if (trace != nullptr) options = UnderStrace(options, program, *trace);
    const std::string executable = trace != nullptr ? StraceProgram() : program;
    std::unique_ptr<ProgramRun> run;
    {
      std::lock_guard<std::mutex> hold(startLock);
      run = std::make_unique<ProgramRun>(executable, options);
    }
    Outcome outcome;
    if (door) {
      ScriptedCaller caller(std::move(run), scenario_.script);
      DriveCallers({&caller}, 60);
      outcome.status = caller.run().Wait(60);
      outcome.errorOutput = caller.run().errorOutput();
    } else {
      if (run->WaitForConsole("Esc to QUIT", 30)) {
        try {
          run->SendConsole(keys);
          run->SendConsole("\x1b");
        } catch (const std::runtime_error&) {
        }
      }
      outcome.status = run->Wait(60);
      outcome.errorOutput = run->errorOutput();
    }
    return outcome;
  }

  // The undisturbed run, traced for every path it touches: the new state of the tree.
  bool Reference() {
    TempDir root, traces;
    Prepare(root.path());
    old_ = Snapshot(root.path());
    TraceOptions trace{traces / "trace", {}, {}, std::nullopt, {}};
    const Outcome outcome = Play(root.path(), &trace, scenario_.keys);
    new_ = Snapshot(root.path());
    if (outcome.status != 0) {
      Problem("the undisturbed run ended with status " + std::to_string(outcome.status) + ": " +
              outcome.errorOutput);
      return false;
    }
    const std::vector<TracedCall> calls = ReadTrace(traces / "trace");
    for (const std::string& path : PathsUnder(calls, root.path())) {
      if (!IsUnnamed(StableNames(path))) paths_.insert(Relative(path, root.path()));
    }
    // A file without a name has no path that strace -P could follow from run to run: the
    // calls on it are numbered among all the calls of their name, as this trace counts them.
    for (TracedCall call : calls) {
      call.paths = StableNames(Relative(call.paths, root.path()));
      if (call.changesFiles && IsUnnamed(call.paths) && !call.paths.starts_with("/"))
        unnamed_.push_back(call);
    }
    for (const Tree* tree : {&old_, &new_}) {
      for (const auto& [name, entry] : *tree) paths_.insert(name);
    }
    return true;
  }

  // The same run traced on the paths of the tree alone, which numbers the calls as strace
  // counts them when it injects.
  bool Enumerate() {
    TempDir root, traces;
    Prepare(root.path());
    TraceOptions trace{traces / "trace", TracedPaths(root.path()), {}, std::nullopt, {}};
    const Outcome outcome = Play(root.path(), &trace, scenario_.keys);
    if (outcome.status != 0 || Snapshot(root.path()) != new_) {
      Problem("a second undisturbed run did not end as the first (status " +
              std::to_string(outcome.status) + "): the sweep needs a repeatable run");
      return false;
    }
    calls_ = ReadTrace(traces / "trace");
    for (TracedCall& call : calls_) call.paths = StableNames(Relative(call.paths, root.path()));
    return true;
  }

  void RunCase(const TracedCall& call, const std::string& action) {
    const std::string label = Label(call, action);
    const bool killed = action == "signal=SIGKILL";
    TempDir root, traces;
    Prepare(root.path());
    const bool unnamed = IsUnnamed(call.paths);
    TraceOptions trace{traces / "trace",
                       unnamed ? std::vector<std::string>{} : TracedPaths(root.path()),
                       {call.name},
                       Fault{call.name, call.when, action},
                       {}};
    const auto begun = std::chrono::steady_clock::now();
    const Outcome outcome = Play(root.path(), &trace, scenario_.keys);
    const Tree after = Snapshot(root.path());
    // CW_SWEEP_TIMES=1 lists how long each faulted run took.
    if (std::getenv("CW_SWEEP_TIMES")) {
      std::fprintf(stderr, "%s: %.2f s status %d\n", label.c_str(),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(),
                   outcome.status);
    }

    // The fault went where the numbering said.
    bool reached = false;
    for (TracedCall& faulted : ReadTrace(traces / "trace")) {
      if (faulted.name != call.name || faulted.when != call.when) continue;
      reached = faulted.injected && StableNames(Relative(faulted.paths, root.path())) == call.paths;
    }
    if (!reached) {
      Problem(label + ": the faulted run did not reach that call the same way (status " +
              std::to_string(outcome.status) + ")");
      return;
    }
    if (killed && outcome.status != kKilled) {
      Problem(label + ": ended with status " + std::to_string(outcome.status) +
              " instead of dying");
    }

    // Host files: old or new, whole.
    std::map<std::string, char> state;  // 'o' old, 'n' new, 'b' both (unchanged)
    std::set<std::string> hostFiles;
    for (const Tree* tree : {&old_, &new_}) {
      for (const auto& [name, entry] : *tree)
        if (entry.kind != 'd') hostFiles.insert(name);
    }
    bool allNew = true;
    for (const std::string& name : hostFiles) {
      const Entry* now = Find(after, name);
      const bool isOld = Same(now, Find(old_, name));
      const bool isNew = Same(now, Find(new_, name));
      allNew = allNew && isNew;
      if (!isOld && !isNew) {
        Problem(label + ": " + name + " is neither old nor new: " + Describe(now) + " (old " +
                Describe(Find(old_, name)) + ", new " + Describe(Find(new_, name)) + ")");
      }
      state[name] = isOld && isNew ? 'b' : isOld ? 'o' : 'n';
    }
    // After a kill, a scenario with a follow-up run is held to what that run makes of the
    // tree instead (below).
    if (!killed || scenario_.followUpKeys.empty()) {
      for (const auto& [first, second] : scenario_.agreeing) {
        if (state[first] != 'b' && state[second] != 'b' && state[first] != state[second]) {
          Problem(label + ": " + first + " and " + second + " disagree afterwards: one " +
                  (state[first] == 'n' ? "new" : "old") + ", the other " +
                  (state[second] == 'n' ? "new" : "old"));
        }
      }
    }
    if (scenario_.menuAndList) {
      const auto& [menu, list] = *scenario_.menuAndList;
      const std::string menuNow = ContentOf(Find(after, menu.file));
      const std::string listNow = ContentOf(Find(after, list.file));
      if (Shows(menuNow, menu) && Entries(listNow, list) == 0) {
        Problem(label + ": " + menu.file + " offers the module, but " + list.file +
                " lacks its entry: " + Shown(Find(after, list.file)));
      }
    }

    // An injected failure is a failure of the run, and the run still ends by itself.
    if (!killed && outcome.status == kKilled) {
      Problem(label + ": the program did not end by itself and was killed");
    }
    if (!killed && outcome.status == 0) {
      if (IsWatchCall(call.paths)) {
        // The watch's own socket and directory, no host file: a failure there turns the watch
        // off (or leaves a socket the next door replaces), and the visit goes on.
        if (!allNew) {
          Problem(label + ": status 0, but the files are not the new ones");
        } else {
          std::lock_guard<std::mutex> hold(lock_);
          watchOff_.push_back(call.name + " #" + std::to_string(call.when));
        }
      } else if (!call.failed) {
        Problem(label + ": the failure was ignored: status 0");
      } else if (allNew) {
        std::lock_guard<std::mutex> hold(lock_);
        accepted_.push_back(call.name + " #" + std::to_string(call.when) + " (" + call.paths + ")");
      } else {
        Problem(label + ": status 0, but the files are not the new ones");
      }
    }

    // What else is there: the error log, or leftovers that the next run must cope with.
    std::vector<std::string> leftovers;
    for (const auto& [name, entry] : after) {
      if (entry.kind == 'd' || hostFiles.count(name)) continue;
      if (name == kErrorLog && !killed) {
        CheckErrorLog(label, entry.content);
      } else if (IsLockFile(name)) {
        // Made beside the error log by its append (the lock file of the programs' own, which
        // the host never reads): harmless when whole and the programs' own.
        if (!entry.content.empty() || (entry.mode != 0600 && entry.mode != 0660)) {
          Problem(label + ": it left the lock file " + name + " as " + Describe(&entry));
        }
      } else {
        leftovers.push_back(name);
      }
    }
    if (!leftovers.empty()) Recover(label, root.path(), leftovers);
    if (!scenario_.followUpKeys.empty()) FollowUp(label, root.path());
  }

  // The follow-up run on the tree before the run: what it makes of that tree is what it must
  // make of every tree a faulted run leaves.
  bool FollowUpReference() {
    if (scenario_.followUpKeys.empty()) return true;
    if (!scenario_.menuAndList) {
      Problem("a follow-up run needs the menu and the module list it must finish");
      return false;
    }
    TempDir root;
    Prepare(root.path());
    const Outcome outcome = Play(root.path(), nullptr, scenario_.followUpKeys);
    followed_ = Snapshot(root.path());
    if (outcome.status != 0) {
      Problem("the follow-up run on the tree before the run ended with status " +
              std::to_string(outcome.status) + ": " + outcome.errorOutput);
      return false;
    }
    const auto& [menu, list] = *scenario_.menuAndList;
    for (const ModuleListing* listing : {&menu, &list}) {
      const std::string wrong = NotListedOnce(ContentOf(Find(followed_, listing->file)), *listing);
      if (!wrong.empty()) {
        Problem("the follow-up run on the tree before the run does not list the module once: " +
                wrong);
        return false;
      }
    }
    return true;
  }

  // The follow-up run on the tree as the faulted run left it, leftovers and all: it finishes
  // the job, whatever the fault left.
  void FollowUp(const std::string& label, const std::string& root) {
    const Outcome outcome = Play(root, nullptr, scenario_.followUpKeys);
    if (outcome.status != 0) {
      Problem(label + ": the follow-up run ended with status " + std::to_string(outcome.status) +
              ": " + outcome.errorOutput);
      return;
    }
    const Tree after = Snapshot(root);
    const auto& [menu, list] = *scenario_.menuAndList;
    for (const ModuleListing* listing : {&menu, &list}) {
      const Entry* now = Find(after, listing->file);
      const Entry* wanted = Find(followed_, listing->file);
      if (const std::string wrong = NotListedOnce(ContentOf(now), *listing); !wrong.empty()) {
        Problem(label + ": after the follow-up run " + wrong + ": " + Shown(now));
      } else if (!Same(now, wanted)) {
        Problem(label + ": after the follow-up run " + listing->file + " is " + Shown(now) +
                " instead of " + Shown(wanted));
      }
    }
  }

  void CheckErrorLog(const std::string& label, const std::string& log) {
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find("\r\n", at);
      if (log.compare(at, 18, "Charmwright ERROR ") != 0 || end == std::string::npos) {
        Problem(label + ": DOOR.ERR holds a torn line");
        return;
      }
      at = end + 2;
    }
  }

  // A leftover is harmless only if the host never reads it (it is no host file) and it does
  // not trip the next run: the same run, on the old files with the leftovers beside them,
  // succeeds and ends with exactly the new files.
  void Recover(const std::string& label, const std::string& root,
               const std::vector<std::string>& leftovers) {
    std::string names;
    for (const std::string& name : leftovers) names += (names.empty() ? "" : ", ") + name;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const std::string& name : leftovers) ++leftovers_[name];
    }
    TempDir next;
    Prepare(next.path());
    for (const std::string& name : leftovers) CopyLeftover(root + "/" + name, next / name);
    const Outcome outcome = Play(next.path(), nullptr, scenario_.keys);
    const Tree after = Snapshot(next.path());
    if (outcome.status != 0) {
      Problem(label + ": it left " + names + ", and the next run ended with status " +
              std::to_string(outcome.status) + ": " + outcome.errorOutput);
    } else if (after != new_) {
      std::string differences;
      for (const Tree* tree : {&after, static_cast<const Tree*>(&new_)}) {
        for (const auto& [name, entry] : *tree) {
          if (!Same(Find(after, name), Find(new_, name)) &&
              differences.find(name + ":") == std::string::npos)
            differences += " " + name + ": " + Describe(Find(after, name)) + " instead of " +
                           Describe(Find(new_, name)) + ";";
        }
      }
      Problem(label + ": it left " + names +
              ", and the next run did not end with the new files:" + differences);
    }
  }

  const SweepScenario& scenario_;
  std::string& figures_;
  TempDir template_;
  Tree old_, new_;
  Tree followed_;  // the tree before the run after the follow-up run
  std::set<std::string> paths_;
  std::vector<TracedCall> calls_;
  std::vector<TracedCall> unnamed_;  // calls on files without a name, numbered among all
  std::mutex lock_;
  std::vector<std::string> problems_;
  std::map<std::string, int> leftovers_;
  std::vector<std::string> accepted_;  // calls whose injected failure ended well, as argued
  std::vector<std::string> watchOff_;  // calls of the watch whose failure left the visit whole
};

}  // namespace

std::vector<std::string> SweepFaults(const SweepScenario& scenario, std::string& figures) {
  Sweep sweep(scenario, figures);
  return sweep.Run();
}

}  // namespace cw::test
