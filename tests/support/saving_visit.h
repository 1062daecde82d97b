// A whole visit that saves, as a caller plays it on the real door, and what the caller is
// shown on the way: for crash runs, many doors at once and the benchmark.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/caller_script.h"
#include "tests/support/fault_injection.h"

namespace cw::test {

// E at the main menu, Enter through the forest, the strength spell (charm -2, strength +
// the gain shown), then the encounter declined, which saves the visit: the record, then
// the drop file. The player's charm must be 2 or more.
std::vector<ScriptStep> SavingVisit(bool wizard);
// The step whose Enter makes the door save (the last <More>).
inline constexpr size_t kSavingStep = 11;

// The strength the caller was shown after the spell, and the minutes shown at the last
// cottage prompt.
std::optional<int> ShownStrength(std::string_view received);
std::optional<int> ShownMinutes(std::string_view received);

// The two lines of daily news that a visit to the cottage appends, for a player shown as
// `name`.
std::string NewsEntry(const std::string& name);

// The door's command line for a module directory ("C:\LORD\IGM\") and a node.
std::vector<std::string> DoorArguments(const std::string& moduleDir, int node);

// A door started on a node of a host tree, with a caller on COM1 who plays SavingVisit.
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
