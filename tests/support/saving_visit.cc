/*
 * Puts together the scripts a caller plays against the door and starts the programs they need. A
 * script is a list of steps, each with the text to wait for, the reply and a label, and
 * SavingVisit appends shorter scripts in the order in which the door shows its prompts.
 * StartSavingVisit turns a DoorStart into run options and hands the started process, together with
 * its script, to a ScriptedCaller. CreateHostFiles runs cwhost to its end before it returns.
 */
#include "tests/support/saving_visit.h"

#include <stdexcept>

#include "tests/support/built_program.h"

namespace cw::test {

namespace {

void Append(CallerScript& script, const CallerScript& more) {
  script.insert(script.end(), more.begin(), more.end());
}

}  // namespace

CallerScript ToTheCottage() {
  return {{"  > ", "E", "the main menu"},
          {"<More>", "", "forest screen 1"},
          {"<More>", "", "forest screen 2"},
          {"<More>", "", "forest screen 3"},
          {"<More>", "", "forest screen 4"}};
}

CallerScript StrengthSpell() {
  return {{"]: ", "S", "the cottage menu"},
          {"]o. ", "Y", "the strength spell's price"},
          {"<More>", "", "the potion"},
          {"<More>", "", "the gain"}};
}

CallerScript SavingVisit(Encounter encounter, bool wizard) {
  CallerScript script = ToTheCottage();
  Append(script, StrengthSpell());
  script.push_back({"]: ", "N", "the cottage menu again: no more"});
  const std::string question = wizard ? "[No] " : "[N]o ";
  if (encounter == Encounter::kDeclined) {
    Append(script, {{question, "N", "the encounter's question"}, {"<More>", "", "back in town"}});
  } else {
    Append(script, {{question, "Y", "the encounter's question"},
                    {"<More>", "", "the night"},
                    {"<More>", "", "back in town"}});
  }
  script.push_back(Awaited("Entering the 'Other Places' Square", "the return to the host"));
  return script;
}

// Goes through the whole script and keeps the last typed step, as awaited steps may follow it. In
// SavingVisit that is index 11 with the encounter declined and 12 with it accepted; a script with
// nothing typed gives 0.
size_t SavingStep(const CallerScript& script) {
  size_t last = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i].typed) last = i;
  }
  return last;
}

CallerScript LeavingAtOnce() {
  return {{"  > ", "R", "the main menu"},
          Awaited("Entering the 'Other Places' Square", "the return to the host")};
}

std::vector<std::string> DoorArguments(const std::string& moduleDir, int node) {
  // Drops the last character whatever it is, so the directory must end in a backslash:
  // "C:\LORD\IGM\" and node 3 give "/CPC:\LORD\IGM" and "/N3".
  return {"/CP" + moduleDir.substr(0, moduleDir.size() - 1), "/N" + std::to_string(node)};
}

std::unique_ptr<ScriptedCaller> StartSavingVisit(const DoorStart& start) {
  const std::string door = BuiltProgram("cwright1");
  RunOptions run;
  run.args = DoorArguments(start.moduleDir, start.node);
  run.env = {{"CHARMWRIGHT_DRIVE_C", start.root}};
  run.cwd = start.root;
  run.faketime = start.faketime;
  run.errors = ErrorsTo::kCapture;
  // Comes after the other options are set, since it wraps the finished run.
  if (start.trace) run = UnderStrace(run, door, *start.trace);
  return std::make_unique<ScriptedCaller>(
      std::make_unique<ProgramRun>(start.trace ? StraceProgram() : door, run),
      SavingVisit(Encounter::kDeclined, start.wizard));
}

void CreateHostFiles(const std::string& root, const std::vector<std::string>& args) {
  RunOptions options;
  options.args = {"create"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = {{"CHARMWRIGHT_DRIVE_C", root}};
  options.errors = ErrorsTo::kCapture;
  ProgramRun cwhost(BuiltProgram("cwhost"), options);
  if (const int status = cwhost.Wait(); status != 0) {
    throw std::runtime_error("cwhost create failed with status " + std::to_string(status) + ": " +
                             cwhost.errorOutput());
  }
}

}  // namespace cw::test
