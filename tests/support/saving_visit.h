// The scripts a caller plays on the real door, the whole visit that saves among them, and
// doors started with a caller who plays it: for the end-to-end tests, crash runs, many doors
// at once and the benchmark.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/caller.h"
#include "tests/support/caller_script.h"
#include "tests/support/fault_injection.h"

namespace cw::test {

// The caller's answer to the encounter's question. Yes is lucky on an even second of the
// clock and unlucky on an odd one; the script is the same.
enum class Encounter { kDeclined, kAccepted };

// E at the main menu and Enter at each of the four forest screens; the cottage menu's prompt
// comes next.
CallerScript ToTheCottage();
// S at the cottage menu, Y to the offer, then Enter at the potion's and the gain's <More>;
// the cottage menu's prompt comes next. The player's charm must be 2 or more.
CallerScript StrengthSpell();
// A whole visit that saves: ToTheCottage, StrengthSpell, N at the cottage menu, `encounter`
// at the question (the wizard's "[No] " for a female player, else the witch's "[N]o "), Enter
// at each <More> after it, the last of which saves the visit (the record, then the drop
// file); then the return to the host is awaited.
CallerScript SavingVisit(Encounter encounter, bool wizard = false);
// The step of a script whose reply is the last typed: in SavingVisit, the Enter that saves.
size_t SavingStep(const CallerScript& script);
// R at the main menu, then the return to the host is awaited.
CallerScript LeavingAtOnce();

// The door's command line for a module directory ("C:\LORD\IGM\") and a node.
std::vector<std::string> DoorArguments(const std::string& moduleDir, int node);

// A door started on a node of a host tree, with a caller on COM1 who plays SavingVisit with
// the encounter declined.
struct DoorStart {
  explicit DoorStart(std::string rootDir, int nodeNumber = 1)
      : root(std::move(rootDir)), node(nodeNumber) {}
  std::string root;  // C: stands for it; the door runs there
  int node;
  std::string moduleDir = "C:\\LORD\\IGM\\";
  bool wizard = false;  // the player is female: the wizard's prompts
  std::string faketime;
  std::optional<TraceOptions> trace;  // run under strace
};
std::unique_ptr<ScriptedCaller> StartSavingVisit(const DoorStart& start);

// `cwhost create` with `args`, C: standing for `root`; throws when it fails.
void CreateHostFiles(const std::string& root, const std::vector<std::string>& args);

}  // namespace cw::test
