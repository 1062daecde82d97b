// The floor of a saving visit (bench/floor_visit.c) played by the same caller as the door:
// a real door visit's bytes on the caller's line, recorded once and split into the screens
// between the caller's answers, which the floor writes again on the same kind of node, doing
// the file work of the visit where the door does it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/caller_script.h"
#include "tests/support/saving_visit.h"

namespace cw::test {

// Who serves a saving visit's caller.
enum class VisitProgram {
  kDoor,          // cwright1
  kGuardedFloor,  // the floor with the door's locks and flushes
  kBareFloor,     // the floor without them
};
// "door", "guarded floor", "bare floor".
const char* VisitProgramName(VisitProgram program);

// What a door sent its caller during a visit, as the floor sends it again.
struct VisitRecording {
  // What the door sent after each answer (the first: before any) up to the next prompt
  // answered; the last runs to the door's end.
  std::vector<std::string> screens;
  int strength = 0;   // shown after the strength spell
  int minutes = 0;    // shown at the last cottage prompt
  int newsAfter = 0;  // the answer after which the news entry is appended (from 1)
  int saveAfter = 0;  // the answer after which the visit is saved
};

// Splits what a caller who played `script` (SavingVisit) received into the screens between its
// answers, the prompts found as the caller finds them. Throws std::runtime_error when a prompt
// or a value shown is missing.
VisitRecording RecordVisit(std::string_view received, const CallerScript& script);

// Everything the door sent, as the screens hold it.
std::string AllScreens(const VisitRecording& recording);

// The floor's screens one after another in `path`, which the floor maps. Until the page cache
// has written it back (sync), its pages count as dirty memory of the floor that maps them.
void WriteRecording(const VisitRecording& recording, const std::string& path);

// The floor's command line for the node of `start`, the recording written to `path`.
std::vector<std::string> FloorArguments(VisitProgram program, const DoorStart& start,
                                        const VisitRecording& recording, const std::string& path);

// How a caller's visit is started: the program and its run (not started yet).
struct VisitCommand {
  std::string program;
  RunOptions options;
};
// The door as StartSavingVisit runs it, or the floor replaying the recording in `path`.
VisitCommand SavingVisitCommand(VisitProgram program, const DoorStart& start,
                                const VisitRecording* recording = nullptr,
                                const std::string& path = "");

// A caller who plays SavingVisit against `program` on the node of `start`.
std::unique_ptr<ScriptedCaller> StartVisit(VisitProgram program, const DoorStart& start,
                                           const VisitRecording* recording = nullptr,
                                           const std::string& path = "");

}  // namespace cw::test
