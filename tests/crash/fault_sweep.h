// A sweep of faults over one run of a real program on a host tree: the run is traced once to
// number every system call that changes a file of the tree (a file the program creates
// without a name in one of its directories included), then repeated on a fresh copy of the
// tree once per call and fault (SIGKILL on entering it, ENOSPC, EIO), and every outcome is
// checked:
//  - each host file (every file there before or after the undisturbed run) holds its old or
//    its new content, byte for byte, with its mode, or is absent where it was absent;
//  - a file pair that must agree (a menu and its module list) is old in both or new in both
//    after a failure, and after a kill too unless the scenario names a follow-up run;
//  - where a scenario names a host's menu and module list, the menu never shows the module
//    while the module list lacks its entry: the host never offers what it cannot start;
//  - where a scenario names a follow-up run (one more run of the program on the tree the
//    faulted run left, to finish what it left), that run succeeds and leaves the menu and the
//    module list as it leaves them on the tree before the faulted run, each holding the
//    module's entry exactly once;
//  - any other file left behind is a temporary, and harmless only if the host never reads
//    it and the next undisturbed run of the program succeeds and leaves nothing behind;
//  - DOOR.ERR, the error log, may gain whole lines after a failure;
//  - no injected failure ends with status 0, unless the call already fails in the
//    undisturbed run (removing a temporary that is not there): the program must get on
//    without it in any case, and the files must then be the new ones.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/caller_script.h"

namespace cw::test {

// How a host file lists a module: the entry's lines (each with its line end), and the
// markers by which any line counts as the module's.
struct ModuleListing {
  std::string file;  // below the root
  std::string entry;
  std::vector<std::string> markers;
};

struct SweepScenario {
  std::string name;
  // Makes the tree as it stands before the run (C: stands for `root`).
  std::function<void(const std::string& root)> prepare;
  std::string program;  // "cwright1" or "cwsetup"
  std::vector<std::string> args;
  std::string faketime;
  // The door: a caller plays this script on COM1.
  CallerScript script;
  // cwsetup: these keys go to its console once the form shows, then Esc.
  std::string keys;
  // Files (below the root) that must agree after a failure, and after a kill unless the
  // scenario names a follow-up run.
  std::vector<std::pair<std::string, std::string>> agreeing;
  // The module in the host's menu, which offers it, and in the module list, which the host
  // starts it from; unset: neither is looked at.
  std::optional<std::pair<ModuleListing, ModuleListing>> menuAndList;
  // cwsetup: the keys of the follow-up run, after which each of `menuAndList` lists the
  // module exactly once; empty: no follow-up run.
  std::string followUpKeys;
};

inline void PrintTo(const SweepScenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

// Every fault found, one line each, naming the fault and what is wrong; empty when none.
// `figures` receives a line on what was swept.
std::vector<std::string> SweepFaults(const SweepScenario& scenario, std::string& figures);

}  // namespace cw::test
