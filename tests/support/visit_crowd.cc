/*
 * Sends many callers through the saving visit at once and checks that no door's update to the
 * shared files was lost. Crowd's constructor builds the host tree and takes a snapshot of it; Run
 * starts the doors, holds them before the saving Enter, measures their memory, releases them
 * together and waits for them to end. Check then compares a second snapshot with the first, using
 * what each caller was shown on the line as the measure of what the files must hold. Findings are
 * gathered as texts in the result, so one failed door does not hide the others.
 */
#include "tests/support/visit_crowd.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "door/hostdata/player_record.h"
#include "platform/posix/watch_protocol.h"
#include "platform/text_file.h"
#include "tests/support/adventure_texts.h"
#include "tests/support/built_program.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {

namespace {

namespace fs = std::filesystem;

// Nodes run from 0 to 99 on each host; further doors go to further hosts.
constexpr int kNodesPerHost = 100;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The processor time of the children waited for so far: user and system, in seconds.
std::pair<double, double> ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Takes the number after the 14 characters of "Private_Dirty:"; atol skips the blanks before it
// and stops at the unit. Gives -1 when the line cannot be read, as for a process that is gone.
long PrivateDirtyKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("Private_Dirty:")) return std::atol(line.c_str() + 14);
  }
  return -1;
}

// One door of the crowd: player record `index` (from 0) on node `node` of host `group`.
struct Door {
  int index = 0;
  int group = 0;
  int node = 0;
  std::string name;  // as the door shows it
  bool wizard = false;
  std::string hostDos;    // "C:\LORD\" or "C:\LORD\H3\"
  std::string moduleDos;  // its IGM directory
  std::string hostDir;    // the host directory below the root, "LORD" or "LORD/H3"
  std::unique_ptr<ScriptedCaller> caller;
  int status = -1;
};

// Player 3 gets the name "`2Caller 3", level 4, charm 13, strength 23, gold 103 and sex 5. Charm
// is at least 10, so each player can pay the 2 that the strength spell costs. The rule for the
// sex, every third index, must stay the same as the one for Door::wizard, or the scripts would
// wait for the wrong encounter prompt.
std::string Description(int index) {
  // Names with and without the host's colour codes; levels, charm and strength that differ
  // from player to player, so that a record written for another player shows.
  return std::string("name=") + (index % 2 ? "`2" : "") + "Caller " + std::to_string(index) +
         "\nlevel=" + std::to_string(1 + index % 9) + "\ncharm=" + std::to_string(10 + index % 40) +
         "\nstrength=" + std::to_string(20 + index % 50) + "\ngold=" + std::to_string(100 + index) +
         "\nsex=" + (index % 3 == 0 ? "5" : "0") + "\n\n";
}

// Every entry below `root`, by its path below it: a file's content, or where a link points.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be stored as that file's content, and its replacement by a plain copy would go
    // unseen. Directories get no entry.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = ReadHostFile(entry.path().string());
    }
  }
  return entries;
}

// Runs cwhost for every set of arguments, a batch at a time.
void CreateAll(const std::string& root, const std::vector<std::vector<std::string>>& runs) {
  // Bounds how many processes and pseudo-terminals are open at once: 101 runs go as 32, 32, 32 and
  // 5. The runs of a batch overlap, so none may rely on another of the same batch having finished.
  constexpr size_t kBatch = 32;
  for (size_t first = 0; first < runs.size(); first += kBatch) {
    std::vector<std::unique_ptr<ProgramRun>> batch;
    for (size_t i = first; i < std::min(runs.size(), first + kBatch); ++i) {
      RunOptions options;
      options.args = runs[i];
      options.env = {{"CHARMWRIGHT_DRIVE_C", root}};
      batch.push_back(std::make_unique<ProgramRun>(BuiltProgram("cwhost"), options));
    }
    for (auto& run : batch) {
      if (run->Wait() != 0) throw std::runtime_error("cwhost could not make the crowd's host");
    }
  }
}

}  // namespace

void MarkBoardInUse(const std::string& hostDir) {
  const fs::path dir(hostDir);
  // As the door makes it: for its user alone.
  fs::create_directory(dir / kWatchDirectory);
  fs::permissions(dir / kWatchDirectory, fs::perms::owner_all, fs::perm_options::replace);
  // symlink_status looks at the link itself, so a linked LOGNOW.TXT counts as present and the
  // shared file behind it is not emptied.
  if (!fs::exists(fs::symlink_status(dir / "LOGNOW.TXT"))) WriteHostFile(dir / "LOGNOW.TXT", "");
}

namespace {

// Good for a single Run: the snapshot in before_ describes the tree before the visits, and the
// result is added to as the run goes on.
class Crowd {
 public:
  explicit Crowd(const CrowdOptions& options) : options_(options) {
    result_.doors = options.doors;
    // Rounds up: 100 doors need one host, 101 need two and 250 need three.
    const int groups = (options.doors + kNodesPerHost - 1) / kNodesPerHost;
    std::string players;
    for (int i = 0; i < options.doors; ++i) players += Description(i);
    WriteHostFile(dir_ / "players.txt", players);
    std::vector<std::vector<std::string>> runs = {
        {"create", "--players", dir_ / "players.txt", "--no-config", "--no-drop"}};
    for (int i = 0; i < options.doors; ++i) {
      Door door;
      door.index = i;
      // With 250 doors, door 205 is node 5 of group 2, at "C:\LORD\H2\" for the door and "LORD/H2"
      // in the snapshot. A single group has no H directory and lives in LORD itself.
      door.group = i / kNodesPerHost;
      door.node = i % kNodesPerHost;
      door.name = "Caller " + std::to_string(i);
      door.wizard = i % 3 == 0;
      const std::string group = groups == 1 ? "" : "H" + std::to_string(door.group);
      door.hostDos = "C:\\LORD\\" + (group.empty() ? "" : group + "\\");
      door.moduleDos = door.hostDos + "IGM\\";
      door.hostDir = group.empty() ? "LORD" : "LORD/" + group;
      runs.push_back({"create", "--node", std::to_string(door.node), "--host", door.hostDos,
                      "--module", door.moduleDos, "--record", std::to_string(i), "--com", "1",
                      "--first", "Caller", "--last", std::to_string(i), "--no-players"});
      doors_.push_back(std::move(door));
    }
    CreateAll(dir_.path(), runs);
    // Removed once the runs that read it have ended and before the snapshot, so it is not taken
    // for a host file.
    fs::remove(dir_ / "players.txt");
    // The shared news file exists, so that the links point at a file: a door does not
    // create a file through a link.
    if (groups > 1) WriteHostFile(dir_ / "LORD/LOGNOW.TXT", "");
    // The link text is relative to the link's own directory, so "../PLAYER.DAT" in LORD/H1 leads
    // to LORD/PLAYER.DAT. The hosts thereby share one player file and one news file, and doors of
    // different hosts compete for them.
    for (int g = 0; groups > 1 && g < groups; ++g) {
      for (const char* shared : {"PLAYER.DAT", "LOGNOW.TXT"}) {
        fs::create_symlink(std::string("../") + shared,
                           dir_ / ("LORD/H" + std::to_string(g) + "/" + shared));
      }
      if (options.boardInUse) MarkBoardInUse(dir_ / ("LORD/H" + std::to_string(g)));
    }
    if (options.boardInUse && groups == 1) MarkBoardInUse(dir_ / "LORD");
    // Must stay last, since anything created after it would be reported as left behind.
    before_ = Snapshot(dir_.path());
  }

  CrowdResult Run() {
    const std::vector<VisitRecording>* recordings = options_.recordings;
    const bool floor = options_.program != VisitProgram::kDoor;
    // Recordings are matched to doors by position, hence the equal sizes.
    if (floor && (recordings == nullptr || recordings->size() != doors_.size())) {
      throw std::runtime_error("a floor crowd needs a recording of each door's visit");
    }
    for (size_t i = 0; floor && i < doors_.size(); ++i) {
      WriteRecording((*recordings)[i], RecordingPath(i));
    }
    // A page of a recording still dirty in the page cache would count as the floor's own.
    if (floor) ::sync();
    // Taken as a base to subtract, since the cwhost runs of the constructor are already in the
    // total.
    const auto cpuBefore = ChildrenCpuSeconds();
    const double start = Now();
    std::vector<ScriptedCaller*> callers;
    for (Door& door : doors_) {
      DoorStart visit(dir_.path(), door.node);
      visit.moduleDir = door.moduleDos;
      visit.wizard = door.wizard;
      visit.faketime = options_.faketime;
      const size_t i = static_cast<size_t>(door.index);
      door.caller = StartVisit(options_.program, visit, floor ? &(*recordings)[i] : nullptr,
                               RecordingPath(i));
      door.caller->HoldAt(SavingStep(door.caller->script()));
      callers.push_back(door.caller.get());
    }
    // Everyone plays up to the last Enter; the doors' memory is taken there, at its fullest;
    // then all save at once.
    const double end = start + options_.seconds;
    if (!DriveCallers(callers, end - Now())) Problem("not every caller came to the last prompt");
    for (Door& door : doors_) {
      // A door that has already ended has no memory to read, so the list can be shorter than the
      // crowd. Once sorted, its positions no longer match the doors.
      if (door.caller->run().Running()) {
        result_.privateDirtyKb.push_back(PrivateDirtyKb(door.caller->run().pid()));
      }
    }
    std::sort(result_.privateDirtyKb.begin(), result_.privateDirtyKb.end());
    for (ScriptedCaller* caller : callers) caller->Release();
    if (!DriveCallers(callers, end - Now())) Problem("not every caller finished the visit");
    // Even with the deadline used up, the doors get a second to end.
    const std::vector<int> statuses = WaitForDoors(callers, std::max(1.0, end - Now()));
    result_.wallSeconds = Now() - start;
    // Read only after the doors were waited for, because RUSAGE_CHILDREN leaves out children that
    // were not.
    const auto [user, system] = ChildrenCpuSeconds();
    // User and system time together, in milliseconds: 3 seconds more over 100 doors make 30 per
    // visit.
    result_.cpuMsPerVisit =
        (user + system - cpuBefore.first - cpuBefore.second) * 1000 / options_.doors;
    result_.systemMsPerVisit = (system - cpuBefore.second) * 1000 / options_.doors;
    for (size_t i = 0; i < doors_.size(); ++i) doors_[i].status = statuses[i];
    for (Door& door : doors_) {
      if (floor) continue;
      try {
        result_.recordings.push_back(RecordVisit(door.caller->Received(), door.caller->script()));
      } catch (const std::runtime_error&) {
        // The empty entry keeps recording i with door i, as a later floor crowd needs.
        result_.recordings.emplace_back();  // its failure is reported with the door's status
      }
    }
    Check();
    return result_;
  }

 private:
  void Problem(const std::string& text) { result_.problems.push_back(text); }
  void Lost(const std::string& text) {
    ++result_.lostUpdates;
    Problem(text);
  }

  std::string RecordingPath(size_t index) const {
    return recordings_ / ("visit" + std::to_string(index));
  }

  std::string Label(const Door& door) const {
    return std::string("the ") + VisitProgramName(options_.program) + " of " + door.name +
           " (node " + std::to_string(door.node) + " of " + door.hostDir + ")";
  }

  void Check() {
    const std::map<std::string, std::string> after = Snapshot(dir_.path());
    std::map<std::string, std::string> expectedChanges;
    // A missing file counts as empty and so fails the size comparison below.
    const std::string players = after.count("LORD/PLAYER.DAT") ? after.at("LORD/PLAYER.DAT") : "";
    if (players.size() != before_.at("LORD/PLAYER.DAT").size()) {
      Problem("PLAYER.DAT holds " + std::to_string(players.size()) + " bytes instead of " +
              std::to_string(before_.at("LORD/PLAYER.DAT").size()));
    }
    for (Door& door : doors_) {
      if (door.status == 0) {
        ++result_.savedVisits;
      } else {
        Problem(Label(door) + " ended with status " + std::to_string(door.status) + ": " +
                door.caller->run().errorOutput());
      }
      CheckRecord(door, players);
      CheckDropFile(door, after);
      // Naming a key is enough to insert it, and only the keys are looked up. The contents of
      // these files are judged by CheckRecord, CheckDropFile and CheckNews instead.
      expectedChanges["LORD/PLAYER.DAT"];
      expectedChanges[door.hostDir + "/INFO." + std::to_string(door.node)];
    }
    CheckNews(after.count("LORD/LOGNOW.TXT") ? after.at("LORD/LOGNOW.TXT") : "");
    expectedChanges["LORD/LOGNOW.TXT"];
    for (const auto& [name, content] : after) {
      const auto old = before_.find(name);
      if (expectedChanges.count(name)) continue;
      if (old == before_.end()) {
        Problem("a file was left behind: " + name);
      } else if (old->second != content) {
        Problem(name + " was changed");
      }
    }
    for (const auto& [name, content] : before_) {
      if (!after.count(name)) Problem(name + " is gone");
    }
  }

  // The record holds the strength shown and the charm paid; every other field as it was.
  void CheckRecord(const Door& door, const std::string& players) {
    const size_t offset = static_cast<size_t>(door.index) * kPlayerRecordLength;
    const std::string& old = before_.at("LORD/PLAYER.DAT");
    const PlayerRecord before =
        DecodePlayerRecord(std::string_view(old).substr(offset, kPlayerRecordLength));
    if (players.size() < offset + kPlayerRecordLength) return;  // reported above
    const PlayerRecord got =
        DecodePlayerRecord(std::string_view(players).substr(offset, kPlayerRecordLength));
    const std::optional<int> strength = ShownStrength(door.caller->Received());
    // A door that failed, or never showed a strength, must have left its record as it was.
    if (door.status != 0 || !strength) {
      if (!(got == before)) Lost(Label(door) + " failed, yet its record was changed");
      return;
    }
    // Starts from the old record so that the comparison covers the other fields too. With charm 13
    // before and strength 28 shown, the record must hold strength 28 and charm 11.
    PlayerRecord expected = before;
    expected.strength = static_cast<int16_t>(*strength);
    expected.charm = static_cast<int16_t>(before.charm - 2);
    if (!(got == expected)) {
      Lost("record " + std::to_string(door.index + 1) + " of " + Label(door) + ": strength " +
           std::to_string(got.strength) + " and charm " + std::to_string(got.charm) +
           ", but its caller was shown strength " + std::to_string(*strength) +
           " after paying 2 of charm " + std::to_string(before.charm) +
           (got.strength == expected.strength && got.charm == expected.charm
                ? " (another field differs)"
                : ""));
    }
  }

  // Lines 4 and 5 rewritten (the minutes may have ticked once after the prompt showed them);
  // the others as the host wrote them.
  void CheckDropFile(const Door& door, const std::map<std::string, std::string>& after) {
    const std::string name = door.hostDir + "/INFO." + std::to_string(door.node);
    const std::string got = after.count(name) ? after.at(name) : "<missing>";
    std::vector<std::string> lines = SplitLines(before_.at(name));
    lines.resize(14);
    lines[3] = "FAIRY NO";
    const std::optional<int> minutes = ShownMinutes(door.caller->Received());
    bool right = false;
    // With 57 minutes shown, 57 and 56 are both accepted. If none were shown the loop does not run
    // and the file cannot count as right.
    for (int tick = 0; minutes && tick <= 1; ++tick) {
      lines[4] = std::to_string(*minutes - tick);
      right = right || got == JoinLines(lines);
    }
    // A successful door must have written the new content. A failed one may leave the old content
    // or the complete new one, but no mixture.
    if (door.status == 0 && !right) {
      Lost(name + " of " + Label(door) + " does not hold the minutes shown (" +
           (minutes ? std::to_string(*minutes) : "none") + ")");
    } else if (door.status != 0 && got != before_.at(name) && !right) {
      Lost(name + " is torn");
    }
  }

  // One whole entry for every door, in any order, and nothing else.
  void CheckNews(const std::string& news) {
    std::map<std::string, int> entries;
    // Takes the name between "`0" and " `2entered", builds the entry expected for it and compares
    // that byte for byte at the current position. A fragment or foreign text between two entries
    // therefore fails at its first byte.
    for (size_t at = 0; at < news.size();) {
      const size_t nameStart = news.find("`0", at);
      const size_t nameEnd = news.find(" `2entered", at);
      const std::string name = nameStart == std::string::npos || nameEnd == std::string::npos
                                   ? ""
                                   : news.substr(nameStart + 2, nameEnd - nameStart - 2);
      const std::string entry = NewsEntry(name);
      if (name.empty() || news.compare(at, entry.size(), entry) != 0) {
        Problem("LOGNOW.TXT is torn at byte " + std::to_string(at) + " of " +
                std::to_string(news.size()));
        // After a mismatch the start of the next entry is unknown, so the counts per door are not
        // judged.
        return;
      }
      ++entries[name];
      at += entry.size();
    }
    for (const Door& door : doors_) {
      // A name not found in the news is inserted here with a count of 0. A repeated entry is a
      // problem but not a lost update, as the visit did reach the file.
      const int count = entries[door.name];
      if (count == 0) Lost("LOGNOW.TXT has no entry of " + Label(door));
      if (count > 1)
        Problem("LOGNOW.TXT names " + door.name + " " + std::to_string(count) + " times");
    }
  }

  CrowdOptions options_;
  // Members are destroyed in reverse order, so the callers in doors_ go before the directories
  // their programs work in are removed.
  TempDir dir_;
  TempDir recordings_;  // apart from the host files, which are checked whole
  std::vector<Door> doors_;
  std::map<std::string, std::string> before_;
  CrowdResult result_;
};

}  // namespace

CrowdResult RunVisitCrowd(const CrowdOptions& options) {
  Crowd crowd(options);
  return crowd.Run();
}

}  // namespace cw::test
