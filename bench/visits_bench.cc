// Measures many whole saving visits of the door at once on one host's files (see
// tests/support/visit_crowd.h): the processor time of a visit, each door's private dirty
// memory while it waits before saving, and the updates lost (records, news entries and drop
// files that do not hold what their caller was shown).
// Usage: visits_bench [DOORS...]   (default: 100 1000)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/visit_crowd.h"

int main(int argc, char** argv) {
  std::vector<int> crowds;
  for (int i = 1; i < argc; ++i) crowds.push_back(std::max(1, std::atoi(argv[i])));
  if (crowds.empty()) crowds = {100, 1000};
  // A thousand doors hold three descriptors each here (their line's two ends, standard
  // error).
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // Pages of a freshly built program still dirty in the page cache count as the door's own
  // private dirty memory until they are written back.
  ::sync();
  int status = 0;
  for (const int doors : crowds) {
    const cw::test::CrowdResult r =
        cw::test::RunVisitCrowd({.doors = doors, .seconds = 600, .faketime = ""});
    const std::vector<long>& memory = r.privateDirtyKb;
    std::printf("%d saving visits at once (%d host director%s): %d saved, %.1f s in all\n", doors,
                (doors + 99) / 100, doors > 100 ? "ies sharing PLAYER.DAT and LOGNOW.TXT" : "y",
                r.savedVisits, r.wallSeconds);
    std::printf(
        "  processor time per visit: %.2f ms, %.2f ms of it in the system (goal: at most 5 ms)\n",
        r.cpuMsPerVisit, r.systemMsPerVisit);
    if (!memory.empty()) {
      std::printf(
          "  private dirty memory per door before saving: median %ld kB, largest %ld kB "
          "(goal: at most 150 kB)\n",
          memory[memory.size() / 2], memory.back());
    }
    std::printf("  lost updates: %d (goal: 0)\n", r.lostUpdates);
    for (size_t i = 0; i < r.problems.size() && i < 10; ++i)
      std::printf("  problem: %s\n", r.problems[i].c_str());
    if (r.problems.size() > 10) std::printf("  ... and %zu more\n", r.problems.size() - 10);
    std::fflush(stdout);
    if (!r.problems.empty()) status = 1;
  }
  return status;
}
