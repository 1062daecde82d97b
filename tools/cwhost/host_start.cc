#include "tools/cwhost/host_start.h"

#include <poll.h>
#include <unistd.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "door/hostdata/node_config.h"
#include "door/hostdata/player_record.h"
#include "platform/basic_text.h"
#include "platform/posix/line_name.h"
#include "platform/report_text.h"
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "setup/module_entry.h"
#include "tools/cwhost/child_program.h"
#include "tools/cwhost/module_list.h"
#include "tools/cwhost/node_changes.h"
#include "tools/cwhost/player_fields.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

// A DOS path and where it lies on this machine, for reports.
std::string Located(PosixFileSystem& files, const std::string& dosPath) {
  try {
    return EscapeForReport(dosPath) + " (" + EscapeForReport(files.HostPath(dosPath)) + ")";
  } catch (const RuntimeError&) {
    return EscapeForReport(dosPath);
  }
}

// The door's statuses have their meanings; another module's only a signal's.
std::string EndText(const std::string& program, int status, bool door) {
  std::string text = EscapeForReport(program) + " ended with status " + std::to_string(status);
  if (door || status > 128) {
    const std::string meaning = DoorOutcome(status);
    if (!meaning.empty()) text += ": " + meaning;
  }
  return text;
}

// Which of the two another door holds, asked of the lock file as a door asks it; "" when
// neither is held any more (that door ended meanwhile).
std::string WhatIsInUse(PosixFileSystem& files, const NodeConfig& config, int16_t node,
                        const NodeFiles& before, std::string& callerLine) {
  try {
    if (files.HoldLock(config.hostDir, NodeSpan(node)).state == LockState::kBusy) {
      callerLine = "Node " + NumberText(node) + " is in use. Please try again later.";
      return "node " + NumberText(node) + " is in use by another door";
    }
    if (before.recordNumber > 0 &&
        files.HoldLock(config.hostDir, RecordSpan(before.recordNumber)).state == LockState::kBusy) {
      callerLine = "Your player is in use on another node. Please try again later.";
      std::string who;
      if (before.record) {
        who = " (" + QuotedText(DerivePlayerName(DecodePlayerRecord(*before.record).name)) + ")";
      }
      return "the player of record " + NumberText(before.recordNumber) + who +
             " is in use by a door on another node";
    }
  } catch (const RuntimeError& e) {
    return "which of the two cannot be told: " + FailureText(e);
  }
  return "";
}

// The caller's line as the drop file names it, when the host lent it to the door (stdio,
// fd:N, or their telnet forms): -1 for a device the door opens itself, or none.
int LentLine(const NodeFiles& before) {
  if (!before.dropLines || before.dropLines->size() < 9) return -1;
  const int64_t port = WholeNumberValue((*before.dropLines)[8].text, 0, 4);
  if (port < 1) return -1;
  const std::optional<LineName> name = ParseLineName(LineSettingFor(static_cast<int>(port)));
  if (!name) return -1;
  if (name->kind == LineName::Kind::kStdio) return STDOUT_FILENO;
  if (name->kind == LineName::Kind::kDescriptor) return name->fd;
  return -1;
}

// One plain line for the caller, who has been told nothing by the door; a line that takes
// nothing at once is left alone.
void TellCaller(int fd, const std::string& text) {
  const std::string bytes = "\r\n" + text + "\r\n";
  pollfd ready{fd, POLLOUT, 0};
  if (::poll(&ready, 1, 1000) != 1 || !(ready.revents & POLLOUT)) return;
  (void)!::write(fd, bytes.data(), bytes.size());
}

}  // namespace

std::string DoorOutcome(int status) {
  switch (status) {
    case 0:
      return "the caller went back to the host";
    case 1:
      return "invalid command line";
    case 2:
      return "a start-up file could not be read (its report says which)";
    case 3:
      return "no input in 5 minutes";
    case 4:
      return "carrier lost";
    case 5:
      return "time limit";
    case 6:
      return "run-time error (its report says whether DOOR.ERR holds it)";
    case 7:
      return "the node or its player is in use by another door";
  }
  if (status > 128) return "ended by signal " + std::to_string(status - 128);
  return "";
}

int StartModule(PosixFileSystem& files, const StartOptions& options, Reporter& report) {
  // The host directory as given, not cut to the node configuration's field: the files' names
  // are built from it as the door builds them from that field.
  NodeConfig config;
  config.hostDir = TrimRight(options.hostDir);
  if (config.hostDir.empty() || (config.hostDir.back() != '\\' && config.hostDir.back() != '/'))
    config.hostDir += '\\';
  const std::string listName = config.hostDir + std::string(kModuleListFile);

  ModuleCommand command;
  std::string program;
  bool door = false;
  try {
    const ModuleEntry entry = FindModule(files, listName, options.module);
    if (entry.cut) {
      report.Report("cannot run entry " + std::to_string(entry.number) + " of " +
                    Located(files, listName) + ": its command line is longer than " +
                    std::to_string(kLineLimit) + " bytes");
      return kStartFailed;
    }
    command = ExpandCommandLine(entry.commandLine, options.node);
    std::string line = command.program;
    for (const std::string& arg : command.args) line += " " + arg;
    report.Report("node " + NumberText(options.node) + ": entry " + std::to_string(entry.number) +
                  " of " + Located(files, listName) + ", " + QuotedText(entry.name) + ": " +
                  EscapeForReport(line));

    door = NamesDoorProgram(command.program);
    const bool there = files.FileExists(command.program);
    if (there) {
      program = files.HostPath(command.program);
    } else if (door) {
      program = ProgramBesideThisOne("cwright1");
      report.Report(Located(files, command.program) + " does not exist: running " +
                    EscapeForReport(program) + ", the door installed beside cwhost");
    } else {
      report.Report("cannot run " + Located(files, command.program) + ": it does not exist");
      return 127;
    }
  } catch (const RuntimeError& e) {
    report.Report("cannot read " + FailureText(e));
    return kStartFailed;
  } catch (const UsageError& e) {
    report.Report(e.what());
    return kStartFailed;
  } catch (const ChildProgramError& e) {
    report.Report(EscapeForReport(e.what()));
    return e.status;
  }

  const NodeFiles before = ReadNodeFiles(files, config, options.node);
  int status = 0;
  try {
    status = RunChildProgram(program, command.args);
  } catch (const ChildProgramError& e) {
    report.Report(EscapeForReport(e.what()));
    return e.status;
  }
  report.Report(EndText(program, status, door));
  if (door && status == 7) {
    std::string callerLine = "This node is in use. Please try again later.";
    const std::string inUse = WhatIsInUse(files, config, options.node, before, callerLine);
    if (!inUse.empty()) report.Report(inUse);
    const int line = LentLine(before);
    if (line >= 0) TellCaller(line, callerLine);
  }
  const NodeFiles after = ReadNodeFiles(files, config, options.node, before.recordNumber);
  for (const std::string& line : DescribeChanges(before, after)) report.Report(line);
  return status;
}

}  // namespace cw
