// SIGKILL, a full disk and an input/output error at every file-changing system call of a
// whole saving visit of the real door: the news entry, the record, the drop file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>

#include "tests/crash/fault_sweep.h"
#include "tests/support/saving_visit.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

// A frozen clock: the luck and the gain, and so the new files, are the same in every run.
const std::string kFrozenClock = "2026-12-22 12:00:08";

void PrepareNode(const std::string& root, bool earlierNews) {
  // The caller's record has a neighbour on each side that must stay as it is.
  CreateHostFiles(
      root, {"--com", "1", "--record", "1", "--player", "name=Before", "--player",
             "name=`2Sir `0Bob,level=1,charm=10,strength=10,gold=500", "--player", "name=After"});
  if (earlierNews) WriteHostFile(root + "/LORD/LOGNOW.TXT", "an earlier visit\r\n");
  // Modes the host chose, which a rewrite keeps.
  ::chmod((root + "/LORD/INFO.1").c_str(), 0640);
  ::chmod((root + "/LORD/PLAYER.DAT").c_str(), 0660);
}

SweepScenario Visit(const std::string& name, bool earlierNews) {
  SweepScenario s;
  s.name = name;
  s.prepare = [earlierNews](const std::string& root) { PrepareNode(root, earlierNews); };
  s.program = "cwright1";
  s.args = DoorArguments("C:\\LORD\\IGM\\", 1);
  s.faketime = kFrozenClock;
  s.script = SavingVisit(Encounter::kDeclined);
  return s;
}

class DoorFaults : public ::testing::TestWithParam<SweepScenario> {};

TEST_P(DoorFaults, EveryHostFileIsOldOrNewAndNoFailurePassesForSuccess) {
  std::string figures;
  for (const std::string& problem : SweepFaults(GetParam(), figures)) ADD_FAILURE() << problem;
  std::cout << figures << "\n";
}

INSTANTIATE_TEST_SUITE_P(SavingVisit, DoorFaults,
                         ::testing::Values(Visit("NewsAppended", true),
                                           Visit("FirstNewsEntry", false)),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace cw::test
