// One whole saving visit under strace -f -c, on a node of its own (new, or on a board in use):
// the system calls that the program and everything it runs make from exec to exit, by call.
#pragma once

#include <map>
#include <string>

#include "tests/support/floor_visit.h"

namespace cw::bench {

// The node every single visit of the benchmark runs on: node 1 on COM1, one player; with
// `boardInUse`, its host directory as earlier visits left it (test::MarkBoardInUse).
void CreateBenchNode(const std::string& root, bool boardInUse);

struct TracedVisit {
  std::map<std::string, long> calls;  // by call name, as strace names them
  long total = 0;
  int status = -1;
  std::string received;  // what the caller received
  std::string errors;    // the program's standard error, and strace's
};

// A caller plays SavingVisit against `program` (a floor replays `recording`) on a node made
// for it, under strace -f -c, reading each screen for 10 ms before answering; without strace,
// the visit runs untraced and counts nothing.
TracedVisit TraceVisit(test::VisitProgram program, const test::VisitRecording* recording,
                       bool boardInUse);

}  // namespace cw::bench
