/*
 * Builds the texts that RunDoor returns in its outcome. Whole reports begin with the program's
 * name, through FailureReport or Program(). LoggedText and HungUpBeforeLoggedText are tails
 * instead: RunDoor appends one to TrappedReport's text once the trap has ended, hence their
 * leading "; ".
 */
#include "door/start_up_reports.h"

#include "door/hostdata/drop_file.h"
#include "door/terminal/error_trap.h"
#include "platform/basic_text.h"
#include "platform/dos_path.h"
#include "platform/report_text.h"

namespace cw {

namespace {

// For a file looked for on a drive that no variable assigns: the variable to set.
std::string DriveHint(FileSystem& files, const RuntimeError& e) {
  // Only a missing file or path can come from an unset drive; other failures get no hint.
  if (e.number() != kFileNotFound && e.number() != kPathNotFound) return "";
  const std::string& path = e.subject();
  if (path.size() < 2 || path[1] != ':') return "";
  const char drive = UpperCaseChar(path[0]);
  // The letter is checked before DriveAssigned is asked. A missing "d:\x" with D unassigned ends
  // in "so D: stands for /".
  if (drive < 'A' || drive > 'Z' || files.DriveAssigned(drive)) return "";
  return "; " + DriveVariable(drive) + " is not set, so " + std::string(1, drive) +
         ": stands for /";
}

std::string Program() {
  return std::string(kDoorProgram) + ": ";
}

}  // namespace

std::string StartUpFailureReport(FileSystem& files, std::string_view what, const RuntimeError& e) {
  return FailureReport(kDoorProgram, "cannot " + std::string(what), e) + DriveHint(files, e);
}

std::string NodeInUseReport(int16_t node) {
  return Program() + "node " + NumberText(node) + " is in use: another door runs on it";
}

std::string PlayerInUseReport(int16_t record, std::string_view playerName,
                              std::string_view playerFile) {
  // RunDoor's start-up passes an empty name when the record could not be read; the parentheses
  // then go too.
  const std::string who = playerName.empty() ? "" : " (" + EscapeForReport(playerName) + ")";
  return Program() + "the player of record " + NumberText(record) + who + " in \"" +
         EscapeForReport(playerFile) + "\" is in use: a door on another node holds it";
}

std::string NoRecordReport(std::string_view playerFile, int64_t recordIndex) {
  // Indexes count from 0 and records from 1: index 4 is reported as record 5, index -1 as record
  // 0. The reach is added only above kHighestRecordIndex, not for a file that is merely too short.
  const std::string beyond = recordIndex > kHighestRecordIndex
                                 ? " that the door can reach: it reaches records 1 to " +
                                       NumberText(kHighestRecordIndex + 1)
                                 : "";
  return Program() + "the player file \"" + EscapeForReport(playerFile) + "\" has no record " +
         NumberText(recordIndex + 1) + " (the drop file's record index " + NumberText(recordIndex) +
         ")" + beyond;
}

std::string TrappedReport(const RuntimeError& e) {
  return FailureReport(kDoorProgram, "stopped by a run-time error:", e);
}

std::string LoggedText(bool logged, std::string_view failure) {
  if (logged) return std::string("; logged in ") + kErrorLogName;
  return std::string("; could not be logged in ") + kErrorLogName + ": " + std::string(failure);
}

std::string HungUpBeforeLoggedText(bool logged) {
  // The line may already be written: the trap logs before it sends its closing text, and the
  // carrier can drop during that.
  if (logged) return std::string("; logged in ") + kErrorLogName;
  return std::string("; the caller hung up before it was logged in ") + kErrorLogName;
}

std::string InvalidCommandLineReport() {
  return Program() +
         "Invalid command line paramater.\n"
         "usage: cwright1 /CP<module directory without its final backslash> /N<node, at most "
         "two digits>, or cwright1 LOCAL (cwright1 --help tells more)";
}

}  // namespace cw
