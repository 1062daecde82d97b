#include "tools/cwhost/host_start.h"

#include <exception>
#include <vector>

#include "door/hostdata/node_config.h"
#include "door/terminal/program_end.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "tools/cwhost/child_program.h"
#include "tools/cwhost/module_list.h"
#include "tools/cwhost/node_changes.h"
#include "tools/cwhost/player_fields.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

constexpr char kModuleListName[] = "3RDPARTY.DAT";

// A DOS path and where it lies on this machine, for reports.
std::string Located(PosixFileSystem& files, const std::string& dosPath) {
  try {
    return ShownText(dosPath) + " (" + ShownText(files.HostPath(dosPath)) + ")";
  } catch (const RuntimeError&) {
    return ShownText(dosPath);
  }
}

std::string FailureText(PosixFileSystem& files, const RuntimeError& e) {
  std::string text = "cannot read " + Located(files, e.subject()) + ": " +
                     std::string(DescribeError(e.number())) + " (error " +
                     std::to_string(e.number()) + ")";
  if (!e.reason().empty()) text += ": " + e.reason();
  return text;
}

// What the door's exit status means, from its table of ways out.
std::string DoorOutcome(int status) {
  static const struct {
    ExitRow row;
    const char* meaning;
  } kRows[] = {
      {ExitRow::kNormalReturn, "the caller went back to the host"},
      {ExitRow::kInvalidCommandLine, "invalid command line"},
      {ExitRow::kStartUpFailure, "a start-up file could not be read (its report says which)"},
      {ExitRow::kInactivity, "no input in 5 minutes"},
      {ExitRow::kCarrierLost, "carrier lost"},
      {ExitRow::kTimeLimit, "time limit"},
      {ExitRow::kRunTimeError, "run-time error, logged in DOOR.ERR"},
  };
  for (const auto& row : kRows) {
    if (ExitStatus(row.row) == status) return row.meaning;
  }
  if (status > 128) return "ended by signal " + std::to_string(status - 128);
  return "";
}

// The door's statuses have their meanings; another module's only a signal's.
std::string EndText(const std::string& program, int status, bool door) {
  std::string text = ShownText(program) + " ended with status " + std::to_string(status);
  if (door || status > 128) {
    const std::string meaning = DoorOutcome(status);
    if (!meaning.empty()) text += ": " + meaning;
  }
  return text;
}

}  // namespace

int StartModule(PosixFileSystem& files, const StartOptions& options, StartReport& report) {
  // The host directory as given, not cut to the node configuration's field: the files' names
  // are built from it as the door builds them from that field.
  NodeConfig config;
  config.hostDir = TrimRight(options.hostDir);
  if (config.hostDir.empty() || (config.hostDir.back() != '\\' && config.hostDir.back() != '/'))
    config.hostDir += '\\';
  const std::string listName = config.hostDir + kModuleListName;

  ModuleCommand command;
  std::string program;
  bool door = false;
  try {
    const std::vector<ModuleEntry> entries = ParseModuleList(files.ReadFile(listName));
    const ModuleEntry& entry = SelectModule(entries, options.module, listName);
    command = ExpandCommandLine(entry.commandLine, options.node);
    std::string line = command.program;
    for (const std::string& arg : command.args) line += " " + arg;
    report.Line("node " + NumberText(options.node) + ": entry " + std::to_string(entry.number) +
                " of " + Located(files, listName) + ", " + QuotedText(entry.name) + ": " +
                ShownText(line));

    door = NamesDoorProgram(command.program);
    const bool there = files.FileExists(command.program);
    if (there) {
      program = files.HostPath(command.program);
    } else if (door) {
      program = ProgramBesideThisOne("cwright1");
      report.Line(Located(files, command.program) + " does not exist: running " +
                  ShownText(program) + ", the door installed beside cwhost");
    } else {
      report.Line("cannot run " + Located(files, command.program) + ": it does not exist");
      return 127;
    }
  } catch (const RuntimeError& e) {
    report.Line(FailureText(files, e));
    return kStartFailed;
  } catch (const UsageError& e) {
    report.Line(e.what());
    return kStartFailed;
  } catch (const ChildProgramError& e) {
    report.Line(ShownText(e.what()));
    return e.status;
  }

  const NodeFiles before = ReadNodeFiles(files, config, options.node);
  int status = 0;
  try {
    status = RunChildProgram(program, command.args);
  } catch (const ChildProgramError& e) {
    report.Line(ShownText(e.what()));
    return e.status;
  }
  report.Line(EndText(program, status, door));
  const NodeFiles after = ReadNodeFiles(files, config, options.node, before.recordNumber);
  for (const std::string& line : DescribeChanges(before, after)) report.Line(line);
  return status;
}

}  // namespace cw
