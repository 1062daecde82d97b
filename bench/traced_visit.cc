#include "bench/traced_visit.h"

#include <sstream>

#include "tests/support/fault_injection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/visit_crowd.h"

namespace cw::bench {

namespace {

// strace -c's table: "% time  seconds  usecs/call  calls  [errors]  syscall" rows between
// dashed lines, then the total's row.
void ReadSummary(const std::string& text, TracedVisit& visit) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string field; fields >> field;) row.push_back(field);
    if (row.size() < 5 || row[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    const long calls = std::atol(row[3].c_str());
    if (row.back() == "total") {
      visit.total = calls;
    } else {
      visit.calls[row.back()] = calls;
    }
  }
}

}  // namespace

void CreateBenchNode(const std::string& root, bool boardInUse) {
  test::CreateHostFiles(root, {"--node", "1", "--com", "1", "--player",
                               "name=`2Bench Mark,level=3,charm=20,strength=30,gold=700"});
  if (boardInUse) test::MarkBoardInUse(root + "/LORD");
}

TracedVisit TraceVisit(test::VisitProgram program, const test::VisitRecording* recording,
                       bool boardInUse) {
  test::TempDir host, files;
  CreateBenchNode(host.path(), boardInUse);
  const test::DoorStart start(host.path(), 1);
  if (recording != nullptr) test::WriteRecording(*recording, files / "visit");
  test::VisitCommand command = test::SavingVisitCommand(program, start, recording, files / "visit");
  const std::string strace = test::StraceProgram();
  if (!strace.empty()) {
    command.options.args.insert(command.options.args.begin(),
                                {"-f", "-c", "-o", files / "calls", command.program});
    command.program = strace;
  }
  test::ScriptedCaller caller(std::make_unique<test::ProgramRun>(command.program, command.options),
                              test::SavingVisit(test::Encounter::kDeclined));
  // A caller who reads each screen before answering, as a person does: an answer typed in the
  // instant the prompt arrives would race the program's look for it, and the count would
  // depend on who won.
  caller.ThinkFor(0.01);
  TracedVisit visit;
  test::DriveCallers({&caller}, 30);
  visit.status = test::WaitForDoors({&caller}, 30)[0];
  visit.received = caller.Received();
  visit.errors = caller.run().errorOutput();
  ReadSummary(test::ReadHostFile(files / "calls"), visit);
  return visit;
}

}  // namespace cw::bench
