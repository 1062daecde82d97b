// Measures the door as a whole process, each figure against a yardstick taken in the same
// run (these machines are noisy):
//  - start-up: spawn to the first byte of the title screen on the caller's line, against a
//    program that only opens the line and writes one byte (medians, runs alternating);
//  - the processor time the door uses while a caller sits at the main menu;
//  - its private dirty memory at the menu, and its peak resident memory.
// Usage: door_bench [--runs N] [--wait SECONDS] [--start-up-only]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/support/built_program.h"
#include "tests/support/caller.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using cw::bench::Median;
using cw::bench::Seconds;
using cw::bench::TimeToFirstByte;
using cw::test::Caller;
using cw::test::ProgramRun;
using cw::test::RunOptions;

// A field of a /proc file such as "Private_Dirty:" or "VmHWM:", in kB.
long ProcField(pid_t pid, const char* file, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The processor time the process has used, in nanoseconds.
double CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  double wait = 60;
  bool startUpOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
      wait = std::max(1.0, std::atof(argv[++i]));
    if (std::strcmp(argv[i], "--start-up-only") == 0) startUpOnly = true;
  }
  // Pages of a freshly built program still dirty in the page cache count as the door's own
  // private dirty memory until they are written back.
  ::sync();
  const std::string door = cw::test::BuiltProgram("cwright1");
  const std::string minimal = cw::test::BuiltProgram("minimal_line");
  cw::test::TempDir dir;
  const std::map<std::string, std::string> env = {{"CHARMWRIGHT_DRIVE_C", dir.path()}};
  {
    RunOptions options;
    options.args = {"create",
                    "--node",
                    "1",
                    "--com",
                    "1",
                    "--baud",
                    "19200",
                    "--minutes",
                    "30",
                    "--player",
                    "name=`2Bench Mark,level=3"};
    options.env = env;
    ProgramRun host(cw::test::BuiltProgram("cwhost"), options);
    if (host.Wait() != 0) {
      std::fprintf(stderr, "door_bench: cwhost could not make the host directory\n");
      return 1;
    }
  }

  std::vector<double> doorTimes, minimalTimes;
  for (int i = 0; i < runs; ++i) {
    doorTimes.push_back(TimeToFirstByte({door, "/CPC:\\LORD\\IGM", "/N1"}, dir.path(), dir.path()));
    minimalTimes.push_back(TimeToFirstByte({minimal}, dir.path(), dir.path()));
  }
  const double doorMedian = Median(doorTimes), minimalMedian = Median(minimalTimes);
  std::printf(
      "start-up to the first byte on the line: door %.2f ms, minimal program %.2f ms "
      "(medians of %d alternating runs)\n",
      doorMedian * 1000, minimalMedian * 1000, runs);
  std::printf("  ratio door / minimal: %.2f (goal: at most 1.7)\n", doorMedian / minimalMedian);
  std::fflush(stdout);
  if (startUpOnly) return 0;

  RunOptions visitOptions;
  visitOptions.args = {"/CPC:\\LORD\\IGM", "/N1"};
  visitOptions.env = env;
  visitOptions.cwd = dir.path();
  ProgramRun visit(door, visitOptions);
  Caller caller(visit, Caller::Sees::kLine, "the door");
  if (const auto menu = caller.Await("  > ", 10); !menu) {
    std::fprintf(stderr, "door_bench: the main menu did not come: %s\n", menu.message());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the frame settle
  const double cpuBefore = CpuNanoseconds(visit.pid());
  const double waitStart = Seconds();
  while (Seconds() - waitStart < wait)
    visit.WaitForLine("never sent", wait - (Seconds() - waitStart));
  const double cpuAfter = CpuNanoseconds(visit.pid());
  const long privateDirty = ProcField(visit.pid(), "smaps_rollup", "Private_Dirty:");
  const long peakResident = ProcField(visit.pid(), "status", "VmHWM:");
  caller.Type("R\r");
  const int status = caller.End(10);

  std::printf(
      "processor time while the caller waits %.0f s at the main menu: %.3f ms (goal: under 1 ms)\n",
      wait, (cpuAfter - cpuBefore) / 1e6);
  std::printf("private dirty memory at the menu: %ld kB (goal: at most 216 kB)\n", privateDirty);
  std::printf("peak resident memory: %.2f MiB (goal: under 4 MiB)\n", peakResident / 1024.0);
  std::printf("the visit ended with status %d\n", status);
  return 0;
}
