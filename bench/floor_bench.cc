// Measures the door against the floor of a saving visit (floor_visit.c: only the work a saving
// visit cannot do without, linked as the door is), guarded (with the door's locks and flushes)
// and bare (without), all in one run, and reports the door's figures as ratios to the floor's,
// each with its goal:
//  - the processor time of a whole saving visit with 1, 100 and 1,000 visits at once (the
//    visit crowd of tests/support/visit_crowd.h, whose checks of every record, news entry and
//    drop file apply to the floor as to the door), in rounds of the three programs, each
//    round in another order; medians of the rounds;
//  - the system calls of one visit, counted by strace -f -c, by call;
//  - private dirty memory while waiting before saving (the crowd's);
//  - the time from start to the first byte on the caller's line (runs alternating; medians).
// The floor replays the visits that the door's callers received in the same run. Missed
// goals are reported, not failed: the status is 1 only when a visit went wrong.
// Usage: floor_bench [--rounds N] [--start-ups N] [CROWD...]   (crowds: 1 100 1000)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/traced_visit.h"
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_crowd.h"

namespace {

using cw::bench::Median;
using cw::test::VisitProgram;
using cw::test::VisitRecording;

constexpr VisitProgram kPrograms[] = {VisitProgram::kDoor, VisitProgram::kGuardedFloor,
                                      VisitProgram::kBareFloor};
constexpr double kCpuGoalGuarded = 1.25, kCpuGoalBare = 1.5, kMemoryGoal = 1.1, kStartUpGoal = 1.25;
constexpr long kCallsGoal = 120;

const char* Verdict(bool met) {
  return met ? "goal met" : "goal missed";
}

// One crowd size: each program's figures over the rounds.
struct Figures {
  std::vector<double> cpu, system, wall, memory, largestMemory;
  int visits = 0, saved = 0, lost = 0;
  std::vector<std::string> problems;
};
struct CrowdFigures {
  int doors = 0;
  int rounds = 0;
  bool boardInUse = true;
  std::map<VisitProgram, Figures> of;
  // Each round's door / floor processor time.
  std::vector<double> againstGuarded, againstBare;
};

CrowdFigures MeasureCrowds(int doors, int rounds, bool boardInUse) {
  CrowdFigures crowd;
  crowd.doors = doors;
  crowd.rounds = rounds;
  crowd.boardInUse = boardInUse;
  std::vector<VisitRecording> recordings;
  for (int round = 0; round < rounds; ++round) {
    std::map<VisitProgram, double> cpu;
    // The door goes first in the first round, whose visits the floor replays; then each
    // round starts with the next program.
    for (int k = 0; k < 3; ++k) {
      const VisitProgram program = kPrograms[(round + k) % 3];
      cw::test::CrowdOptions options{.doors = doors, .seconds = 600, .faketime = ""};
      options.program = program;
      options.recordings = &recordings;
      options.boardInUse = boardInUse;
      const cw::test::CrowdResult r = cw::test::RunVisitCrowd(options);
      if (program == VisitProgram::kDoor && recordings.empty()) recordings = r.recordings;
      Figures& f = crowd.of[program];
      f.cpu.push_back(r.cpuMsPerVisit);
      f.system.push_back(r.systemMsPerVisit);
      f.wall.push_back(r.wallSeconds);
      if (!r.privateDirtyKb.empty()) {
        f.memory.push_back(static_cast<double>(r.privateDirtyKb[r.privateDirtyKb.size() / 2]));
        f.largestMemory.push_back(static_cast<double>(r.privateDirtyKb.back()));
      }
      f.visits += doors;
      f.saved += r.savedVisits;
      f.lost += r.lostUpdates;
      f.problems.insert(f.problems.end(), r.problems.begin(), r.problems.end());
      cpu[program] = r.cpuMsPerVisit;
    }
    crowd.againstGuarded.push_back(cpu[VisitProgram::kDoor] / cpu[VisitProgram::kGuardedFloor]);
    crowd.againstBare.push_back(cpu[VisitProgram::kDoor] / cpu[VisitProgram::kBareFloor]);
  }
  return crowd;
}

struct StartUps {
  std::map<VisitProgram, std::vector<double>> seconds;
  std::vector<double> minimal;
};

// Start to the first byte, the programs alternating, each on the same node.
StartUps MeasureStartUps(const VisitRecording& recording, int runs) {
  cw::test::TempDir host, files;
  cw::bench::CreateBenchNode(host.path(), true);
  const cw::test::DoorStart start(host.path(), 1);
  cw::test::WriteRecording(recording, files / "visit");
  ::sync();
  StartUps result;
  for (int i = 0; i < runs; ++i) {
    for (const VisitProgram program : kPrograms) {
      const cw::test::VisitCommand command =
          cw::test::SavingVisitCommand(program, start, &recording, files / "visit");
      std::vector<std::string> argv = {command.program};
      argv.insert(argv.end(), command.options.args.begin(), command.options.args.end());
      result.seconds[program].push_back(cw::bench::TimeToFirstByte(argv, host.path(), host.path()));
    }
    result.minimal.push_back(cw::bench::TimeToFirstByte({cw::test::BuiltProgram("minimal_line")},
                                                        host.path(), host.path()));
  }
  return result;
}

// A ratio as shown, two decimals, judged as shown.
std::string Ratio(double ratio, double goal) {
  const double shown = std::round(ratio * 100) / 100;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (at most %.2f: %s)", shown, goal, Verdict(shown <= goal));
  return text;
}

void PrintRatioRow(const std::string& figure, double door, double guarded, double bare,
                   double ratioGuarded, double ratioBare, double goalGuarded, double goalBare,
                   int decimals = 2) {
  std::printf("  %-34s %8.*f %8.*f %8.*f  %-33s %s\n", figure.c_str(), decimals, door, decimals,
              guarded, decimals, bare, Ratio(ratioGuarded, goalGuarded).c_str(),
              Ratio(ratioBare, goalBare).c_str());
}

// The processor time of starting a program that only opens the line and writes a byte, in the
// way the crowd starts the programs: what any visit costs before it does anything.
double StartingCpuMs(int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    cw::test::ProgramRun run(cw::test::BuiltProgram("minimal_line"), cw::test::RunOptions{});
    run.Wait(10);
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto sum = [](const rusage& u) {
      return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
             (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    ms.push_back(sum(after) - sum(before));
  }
  return Median(ms);
}

// The figures of one crowd size for each program, as the crowd benchmark printed them.
bool PrintCrowd(const CrowdFigures& crowd) {
  bool whole = true;
  std::printf("%d saving visit%s at once (%d host director%s%s), %d round%s, medians:\n",
              crowd.doors, crowd.doors == 1 ? "" : "s", (crowd.doors + 99) / 100,
              crowd.doors > 100 ? "ies sharing PLAYER.DAT and LOGNOW.TXT" : "y",
              crowd.boardInUse ? "" : ", new: no watch directory or news file yet", crowd.rounds,
              crowd.rounds == 1 ? "" : "s");
  for (const VisitProgram program : kPrograms) {
    const Figures& f = crowd.of.at(program);
    const bool door = program == VisitProgram::kDoor;
    std::printf(
        "  %-14s %d of %d saved, %.1f s in all; processor time per visit %.2f ms, %.2f ms "
        "of it in the system%s\n",
        cw::test::VisitProgramName(program), f.saved, f.visits, Median(f.wall), Median(f.cpu),
        Median(f.system), door ? " (goal: at most 5 ms)" : "");
    if (!f.memory.empty()) {
      std::printf("  %-14s private dirty memory before saving: median %.0f kB, largest %.0f kB%s\n",
                  "", Median(f.memory), Median(f.largestMemory),
                  door ? " (goal: at most 150 kB)" : "");
    }
    std::printf("  %-14s lost updates: %d (goal: 0)\n", "", f.lost);
    for (size_t i = 0; i < f.problems.size() && i < 10; ++i) {
      std::printf("  %-14s problem: %s\n", "", f.problems[i].c_str());
    }
    if (f.problems.size() > 10) std::printf("  ... and %zu more\n", f.problems.size() - 10);
    whole = whole && f.problems.empty();
  }
  return whole;
}

void PrintCalls(const std::map<VisitProgram, cw::bench::TracedVisit>& traced) {
  std::printf(
      "System calls of one saving visit on a board in use by call (strace -f -c, exec to "
      "exit):\n");
  std::printf("  %-20s %6s %8s %6s\n", "call", "door", "guarded", "bare");
  std::multimap<long, std::string, std::greater<>> order;
  std::map<std::string, long> all;
  for (const auto& [program, visit] : traced) {
    for (const auto& [name, count] : visit.calls) all[name] += count;
  }
  for (const auto& [name, count] : all) {
    const auto& door = traced.at(VisitProgram::kDoor).calls;
    order.emplace(door.count(name) ? door.at(name) : 0, name);
  }
  const auto count = [&](VisitProgram program, const std::string& name) {
    const auto& calls = traced.at(program).calls;
    return calls.count(name) ? calls.at(name) : 0L;
  };
  for (const auto& [doorCount, name] : order) {
    std::printf("  %-20s %6ld %8ld %6ld\n", name.c_str(), doorCount,
                count(VisitProgram::kGuardedFloor, name), count(VisitProgram::kBareFloor, name));
  }
  std::printf("  %-20s %6ld %8ld %6ld\n", "total", traced.at(VisitProgram::kDoor).total,
              traced.at(VisitProgram::kGuardedFloor).total,
              traced.at(VisitProgram::kBareFloor).total);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 0, startUps = 41;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--start-ups") == 0 && i + 1 < argc) {
      startUps = std::max(1, std::atoi(argv[++i]));
    } else {
      sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
  }
  if (sizes.empty()) sizes = {1, 100, 1000};
  // A thousand doors hold three descriptors each here (their line's two ends, standard error).
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // Pages of a freshly built program still dirty in the page cache count as the program's own
  // private dirty memory until they are written back.
  ::sync();

  // One visit of each program under strace, on a board in use and on a new one; the door's
  // first visit is the one the floor replays for its calls and its start-up.
  std::map<VisitProgram, cw::bench::TracedVisit> traced, tracedNew;
  traced[VisitProgram::kDoor] = cw::bench::TraceVisit(VisitProgram::kDoor, nullptr, true);
  const cw::bench::TracedVisit& door = traced[VisitProgram::kDoor];
  if (door.status != 0) {
    std::fprintf(stderr, "floor_bench: the door's visit ended with %d: %s\n", door.status,
                 door.errors.c_str());
    return 1;
  }
  const VisitRecording recording =
      cw::test::RecordVisit(door.received, cw::test::SavingVisit(cw::test::Encounter::kDeclined));
  for (auto* of : {&traced, &tracedNew}) {
    for (const VisitProgram program : kPrograms) {
      if (of->count(program)) continue;
      const bool floor = program != VisitProgram::kDoor;
      (*of)[program] = cw::bench::TraceVisit(program, floor ? &recording : nullptr, of == &traced);
      // A door's visits may differ in what they drew; a floor replays the first one.
      if ((*of)[program].status != 0 || (floor && (*of)[program].received != door.received)) {
        std::fprintf(stderr, "floor_bench: the %s's visit ended with %d: %s\n",
                     cw::test::VisitProgramName(program), (*of)[program].status,
                     (*of)[program].errors.c_str());
        return 1;
      }
    }
  }
  const StartUps started = MeasureStartUps(recording, startUps);
  std::vector<CrowdFigures> crowds;
  for (const int size : sizes) {
    crowds.push_back(MeasureCrowds(size,
                                   rounds > 0     ? rounds
                                   : size >= 1000 ? 3
                                   : size >= 100  ? 5
                                                  : 15,
                                   true));
  }
  // A single visit on a new board also makes the watch directory and the news file.
  if (std::find(sizes.begin(), sizes.end(), 1) != sizes.end()) {
    crowds.push_back(MeasureCrowds(1, rounds > 0 ? rounds : 5, false));
  }

  const double startingMs = StartingCpuMs(15);

  std::printf(
      "The door against the floor of a saving visit (bench/floor_visit.c), measured in one run "
      "on %u cores.\nguarded: the floor with the door's locks and flushes; bare: without them.\n"
      "Every visit runs on a board in use (its watch directory and the day's news file there, as\n"
      "after the board's first visit) unless it says it runs on a new board.\n\n",
      std::thread::hardware_concurrency());
  std::printf("  %-34s %8s %8s %8s  %-33s %s\n", "", "door", "guarded", "bare", "door / guarded",
              "door / bare");
  std::printf(
      "  processor time per saving visit, ms (medians of the rounds; ratios: of each round)\n");
  for (const CrowdFigures& crowd : crowds) {
    const auto cpu = [&](VisitProgram program) { return Median(crowd.of.at(program).cpu); };
    PrintRatioRow("  " + std::to_string(crowd.doors) + " at once, " +
                      (crowd.boardInUse ? "" : "new board, ") + std::to_string(crowd.rounds) +
                      (crowd.rounds == 1 ? " round" : " rounds"),
                  cpu(VisitProgram::kDoor), cpu(VisitProgram::kGuardedFloor),
                  cpu(VisitProgram::kBareFloor), Median(crowd.againstGuarded),
                  Median(crowd.againstBare), kCpuGoalGuarded, kCpuGoalBare);
  }
  std::printf("  system calls per visit (strace -c)\n");
  for (auto* of : {&traced, &tracedNew}) {
    const long doorCalls = (*of)[VisitProgram::kDoor].total;
    std::printf("  %-34s %8ld %8ld %8ld  door at most %ld: %s\n",
                of == &traced ? "  on a board in use" : "  on a new board", doorCalls,
                (*of)[VisitProgram::kGuardedFloor].total, (*of)[VisitProgram::kBareFloor].total,
                kCallsGoal, Verdict(doorCalls <= kCallsGoal));
  }
  std::printf("  %-34s (the floor's include 3 of its own: opening and mapping its recording)\n",
              "");
  std::printf("  private dirty memory before saving, kB (medians)\n");
  for (const CrowdFigures& crowd : crowds) {
    if (!crowd.boardInUse) continue;  // the same program at the same prompt
    const auto memory = [&](VisitProgram program) { return Median(crowd.of.at(program).memory); };
    const double doorMemory = memory(VisitProgram::kDoor);
    PrintRatioRow("  " + std::to_string(crowd.doors) + " at once", doorMemory,
                  memory(VisitProgram::kGuardedFloor), memory(VisitProgram::kBareFloor),
                  doorMemory / memory(VisitProgram::kGuardedFloor),
                  doorMemory / memory(VisitProgram::kBareFloor), kMemoryGoal, kMemoryGoal, 0);
  }
  const auto upMs = [&](VisitProgram program) {
    return Median(started.seconds.at(program)) * 1000;
  };
  const double doorUp = upMs(VisitProgram::kDoor);
  std::printf("  start-up to the first byte on the line, ms\n");
  PrintRatioRow("  medians of " + std::to_string(startUps) + " alternating runs", doorUp,
                upMs(VisitProgram::kGuardedFloor), upMs(VisitProgram::kBareFloor),
                doorUp / upMs(VisitProgram::kGuardedFloor), doorUp / upMs(VisitProgram::kBareFloor),
                kStartUpGoal, kStartUpGoal);
  std::printf(
      "\nA program that only opens the line and writes a byte starts in %.2f ms (medians of the "
      "same runs) and takes %.2f ms of processor time, started as the crowd starts them.\n\n",
      Median(started.minimal) * 1000, startingMs);

  bool whole = true;
  for (const CrowdFigures& crowd : crowds) whole = PrintCrowd(crowd) && whole;
  std::printf("\n");
  PrintCalls(traced);
  return whole ? 0 : 1;
}
