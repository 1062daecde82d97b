/*
 * Cuts the bytes a door sent during one visit into a recording, screen by screen, and starts
 * visits served by the door itself or by a floor program that gets such a recording. RecordVisit
 * makes the recording, WriteRecording joins its screens in one file, and FloorArguments passes the
 * lengths at which that file divides again, so file and arguments have to come from the same
 * recording. StartVisit leaves the door to StartSavingVisit and builds a floor's command through
 * SavingVisitCommand.
 */
#include "tests/support/floor_visit.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/adventure_texts.h"
#include "tests/support/built_program.h"

namespace cw::test {

namespace {

// The number of answers typed up to and including step `step` of `script`.
int AnswersThrough(const CallerScript& script, size_t step) {
  int answers = 0;
  // Steps count from 0 and the step itself is included: with typed, untyped, typed, step 1 gives 1
  // and step 2 gives 2. A step past the end counts the whole script.
  for (size_t i = 0; i <= step && i < script.size(); ++i) answers += script[i].typed ? 1 : 0;
  return answers;
}

}  // namespace

const char* VisitProgramName(VisitProgram program) {
  switch (program) {
    case VisitProgram::kDoor:
      return "door";
    case VisitProgram::kGuardedFloor:
      return "guarded floor";
    case VisitProgram::kBareFloor:
      return "bare floor";
  }
  return "?";
}

VisitRecording RecordVisit(std::string_view received, const CallerScript& script) {
  VisitRecording recording;
  // The search goes on from `seen`, so a prompt that comes up twice is found at its second place
  // the second time. `start` moves only at typed steps: for "A>B?C" with ">" untyped and "?"
  // typed, the screens are "A>B?" and "C".
  size_t seen = 0, start = 0;
  for (const ScriptStep& step : script) {
    const size_t at = received.find(step.prompt, seen);
    if (at == std::string_view::npos) {
      throw std::runtime_error("the recorded visit lacks \"" + step.prompt + "\" (" + step.note +
                               ")");
    }
    seen = at + step.prompt.size();
    if (!step.typed) continue;
    recording.screens.emplace_back(received.substr(start, seen - start));
    start = seen;
  }
  // Added even when empty, so there is one screen more than typed answers, and joined together the
  // screens give `received` byte for byte.
  recording.screens.emplace_back(received.substr(start));
  const std::optional<int> strength = ShownStrength(received);
  const std::optional<int> minutes = ShownMinutes(received);
  if (!strength || !minutes) throw std::runtime_error("the recorded visit shows no new strength");
  recording.strength = *strength;
  recording.minutes = *minutes;
  // The news entry is written on arriving at the cottage, the save at the last Enter.
  recording.newsAfter = AnswersThrough(script, ToTheCottage().size() - 1);
  recording.saveAfter = AnswersThrough(script, SavingStep(script));
  return recording;
}

std::string AllScreens(const VisitRecording& recording) {
  std::string all;
  for (const std::string& screen : recording.screens) all += screen;
  return all;
}

void WriteRecording(const VisitRecording& recording, const std::string& path) {
  const std::string all = AllScreens(recording);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A single write has to take everything; a short count is treated as a failure just like an
  // error.
  const bool written =
      fd >= 0 && ::write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size());
  if (fd >= 0) ::close(fd);
  if (!written) throw std::runtime_error("cannot write the recording " + path);
}

std::vector<std::string> FloorArguments(VisitProgram program, const DoorStart& start,
                                        const VisitRecording& recording, const std::string& path) {
  std::vector<std::string> args = {program == VisitProgram::kBareFloor ? "bare" : "guarded"};
  for (const std::string& arg : DoorArguments(start.moduleDir, start.node)) args.push_back(arg);
  std::string lengths;
  for (const std::string& screen : recording.screens) {
    // Screens of 120, 0 and 45 bytes give "120,0,45"; an empty screen keeps its place as a 0.
    lengths += (lengths.empty() ? "" : ",") + std::to_string(screen.size());
  }
  args.insert(args.end(),
              {path, std::to_string(recording.strength), std::to_string(recording.minutes),
               std::to_string(recording.newsAfter), std::to_string(recording.saveAfter), lengths});
  return args;
}

VisitCommand SavingVisitCommand(VisitProgram program, const DoorStart& start,
                                const VisitRecording* recording, const std::string& path) {
  VisitCommand command;
  const bool door = program == VisitProgram::kDoor;
  // Checked before the pointer is dereferenced for FloorArguments below; the door needs no
  // recording.
  if (!door && recording == nullptr) throw std::runtime_error("a floor needs a recording");
  command.program = BuiltProgram(door ? "cwright1" : "floor_visit");
  command.options.args = door ? DoorArguments(start.moduleDir, start.node)
                              : FloorArguments(program, start, *recording, path);
  command.options.env = {{"CHARMWRIGHT_DRIVE_C", start.root}};
  command.options.cwd = start.root;
  command.options.faketime = start.faketime;
  command.options.errors = ErrorsTo::kCapture;
  return command;
}

std::unique_ptr<ScriptedCaller> StartVisit(VisitProgram program, const DoorStart& start,
                                           const VisitRecording* recording,
                                           const std::string& path) {
  if (program == VisitProgram::kDoor) return StartSavingVisit(start);
  VisitCommand command = SavingVisitCommand(program, start, recording, path);
  // Under a trace the program started is strace, so the floor's own path goes to UnderStrace
  // together with its options.
  if (start.trace) command.options = UnderStrace(command.options, command.program, *start.trace);
  return std::make_unique<ScriptedCaller>(
      std::make_unique<ProgramRun>(start.trace ? StraceProgram() : command.program,
                                   command.options),
      SavingVisit(Encounter::kDeclined, start.wizard));
}

}  // namespace cw::test
