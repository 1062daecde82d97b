// Many saving visits of the real door at once on one host's files: a node per door, one
// PLAYER.DAT with a player per door, one LOGNOW.TXT. Every caller plays a whole saving
// visit; all wait before their last Enter and then save together. Afterwards every record,
// news entry and drop file is checked against what that door's caller was shown.
//
// Node numbers have two digits, so one host directory takes 100 doors (nodes 0-99). More
// doors get host directories of 100 nodes each, whose PLAYER.DAT and LOGNOW.TXT are links
// to the one player file and the one (at first empty) news file beside them: still one
// host's players and news, written by every door.
//
// The floor of a saving visit (floor_visit.h) can serve the same callers on the same host
// files instead of the door, replaying the visits of a door crowd of the same size, and is
// checked in the same way.
#pragma once

#include <string>
#include <vector>

#include "tests/support/floor_visit.h"

namespace cw::test {

// Makes in `hostDir` what the visits before today's last one left there: the operator's watch
// directory, and the day's news file begun (empty). A board's first visit makes both; every
// later visit finds them.
void MarkBoardInUse(const std::string& hostDir);

struct CrowdOptions {
  int doors = 100;
  double seconds = 120;  // for the whole run
  std::string faketime;  // "" for the real clock
  VisitProgram program = VisitProgram::kDoor;
  // For a floor: door `i`'s visit in a door crowd of as many doors (CrowdResult::recordings).
  const std::vector<VisitRecording>* recordings = nullptr;
  // Each host directory as a board in use has it (MarkBoardInUse); otherwise as new.
  bool boardInUse = false;
};

struct CrowdResult {
  int doors = 0;
  int savedVisits = 0;  // doors that ended with status 0
  // Records, news entries and drop files that do not hold what their visit saved.
  int lostUpdates = 0;
  // Every fault found, one line each, naming the door, the file and what is wrong.
  std::vector<std::string> problems;
  double wallSeconds = 0;       // from the first door's start to the last door's end
  double cpuMsPerVisit = 0;     // the doors' processor time (user + system) per visit
  double systemMsPerVisit = 0;  // of which in the system
  // Each door's Private_Dirty while it waited before saving, in kB, sorted.
  std::vector<long> privateDirtyKb;
  // Of a door crowd: each door's visit as its caller received it, by door, for a floor crowd
  // of as many (empty screens where a visit is not whole).
  std::vector<VisitRecording> recordings;
};

CrowdResult RunVisitCrowd(const CrowdOptions& options);

}  // namespace cw::test
