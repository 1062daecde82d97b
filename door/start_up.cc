#include "door/start_up.h"

#include <memory>
#include <new>

#include "door/adventure/adventure.h"
#include "door/hostdata/host_data.h"
#include "door/hostdata/player_record.h"
#include "door/hostdata/record_file.h"
#include "door/terminal/command_line.h"
#include "door/terminal/error_trap.h"
#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/terminal.h"
#include "door/terminal/time_limit.h"
#include "door/terminal/time_of_day.h"
#include "platform/basic_text.h"
#include "platform/dos_path.h"
#include "platform/report_text.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

constexpr size_t kPlayerFileNameWidth = 43;

// A start-up read that failed before the error trap was armed, with what was being read;
// or another door holding the node or the player.
struct StartUpFailure {
  std::string report;
  ExitRow row = ExitRow::kStartUpFailure;
};

// For a file looked for on a drive that no variable assigns: the variable to set.
std::string DriveHint(Platform& platform, const RuntimeError& e) {
  if (e.number() != kFileNotFound && e.number() != kPathNotFound) return "";
  const std::string& path = e.subject();
  if (path.size() < 2 || path[1] != ':') return "";
  const char drive = UpperCaseChar(path[0]);
  if (drive < 'A' || drive > 'Z' || platform.DriveAssigned(drive)) return "";
  return "; " + DriveVariable(drive) + " is not set, so " + std::string(1, drive) +
         ": stands for /";
}

// The locks a visit holds from start-up to the end of the program, so that a second door on
// the same node or for the same player stops at its start-up instead of losing one of the
// two visits' changes: spans of the host directory's lock file, which a lock lives as long
// as its open file of.
struct VisitLocks {
  std::unique_ptr<FileLock> node;
  std::unique_ptr<FileLock> player;
};

// Keeps a lock that was taken; a lock another door holds stops the door with `busy`. A file
// system without locks runs the visit as the classic program did, without them.
void KeepLock(LockAttempt attempt, std::unique_ptr<FileLock>& held, const std::string& busy) {
  if (attempt.state == LockState::kBusy) throw StartUpFailure{busy, ExitRow::kInUse};
  held = std::move(attempt.lock);
}

// Runs one step of start-up; a failure stops the door with a report that names the file and
// what could not be done with it ("read the drop file").
template <class Step>
void StartUpStep(Platform& platform, const char* what, Step&& step) {
  try {
    step();
  } catch (const RuntimeError& e) {
    throw StartUpFailure{"cwright1: cannot " + std::string(what) + " " + FailureText(e) +
                         DriveHint(platform, e)};
  }
}

// The start-up sequence. Never returns: the adventure ends the program from inside.
[[noreturn]] void StartUp(Adventure& adventure, std::string_view commandLine, VisitLocks& locks) {
  Terminal& t = adventure.terminal;
  HostData& host = adventure.host;
  TerminalState& s = t.state;
  FileSystem& files = t.platform.files();

  // The spells' flags start clear in a fresh Adventure; the control texts are constants.
  t.platform.screen().ClearAll();
  const CommandLineKind kind = ParseCommandLine(s, commandLine);
  if (kind == CommandLineKind::kInvalid) {
    Screen& screen = t.platform.screen();
    screen.NewLine();
    screen.WriteLine("Invalid command line paramater.");
    screen.NewLine();
    throw ProgramEnd{ExitRow::kInvalidCommandLine};
  }

  StartUpStep(t.platform, "read the node configuration",
              [&] { ReadNodeConfig(files, host.config, s.ConfigFileName); });
  StartUpStep(t.platform, "read the drop file",
              [&] { AccessDropFile(files, host, 0, s.NodeNumber, 0); });
  // One door per node: the node's span of the host directory's lock file is held for the
  // whole visit, wherever the node's configuration lies. Another door's rewrite of the drop
  // file replaces it whole, so reading it first is safe.
  const int16_t node = kind == CommandLineKind::kLocal ? int16_t{1} : s.NodeNumber;
  StartUpStep(t.platform, "open the lock file", [&] {
    KeepLock(files.HoldLock(Trim(host.config.hostDir), NodeSpan(node)), locks.node,
             "cwright1: node " + NumberText(node) + " is in use: another door runs on it");
  });
  s.PlayerFileName =
      FixedWidth(TrimRight(host.config.hostDir) + "PLAYER.DAT", kPlayerFileNameWidth);
  int16_t status = kRecordDone;
  StartUpStep(t.platform, "read the player file", [&] {
    // One door per player: the record stays locked from before it is read to the end.
    const int16_t record = host.drop.recordNumber;
    if (record >= 1) {
      LockAttempt attempt = files.HoldLock(Trim(host.config.hostDir), RecordSpan(record));
      if (attempt.state == LockState::kBusy) {
        // Reading the record only to name the player in the report changes nothing.
        std::string who;
        if (AccessPlayerRecord(files, host, 2) == kRecordDone) {
          who = " (" + EscapeForReport(host.PlayerName) + ")";
        }
        throw StartUpFailure{"cwright1: the player of record " + NumberText(record) + who +
                                 " in \"" + EscapeForReport(PlayerFilePath(host.config)) +
                                 "\" is in use: a door on another node holds it",
                             ExitRow::kInUse};
      }
      KeepLock(std::move(attempt), locks.player, "");
    }
    status = AccessPlayerRecord(files, host, 2);
  });
  if (status != kRecordDone) {
    throw StartUpFailure{"cwright1: the player file \"" +
                         EscapeForReport(TrimRight(s.PlayerFileName)) + "\" has no record " +
                         NumberText(host.drop.recordNumber) + " (the drop file's record index " +
                         NumberText(host.drop.recordNumber - 1) + ")"};
  }

  // No output depends on this seed: every draw (DrawAmount) seeds the generator again from
  // the clock's seconds before it draws. It is kept as the start-up sequence has it.
  SeedRandom(adventure.state, TimeOfDayExact(t));
  s.ErrorTrapArmed = true;

  if (kind == CommandLineKind::kLocal) {
    s.NodeNumber = 1;
    s.LocalMode = 1;
  }
  SetUpPort(t, PortSettings{host.drop.comPort, host.drop.baudRate, host.drop.lockedBaudRate,
                            host.drop.ansiEnabled, host.drop.ansiRequested});
  SetEndTime(t, host.drop.minutesLeft);

  // What the status bar shows.
  s.PlayerName = host.PlayerName;
  s.PlayerLevel = host.player.level;
  s.UserFirstName = host.drop.userFirstName;
  s.UserLastName = host.drop.userLastName;
  EnterTitleScreen(adventure);
}

// The error number and its description once, then what failed and the system's reason.
std::string TrappedReport(const RuntimeError& e) {
  std::string report = "cwright1: run-time error " + std::to_string(e.number()) + " (" +
                       std::string(DescribeError(e.number())) + ")";
  if (const std::string place = FailurePlace(e); !place.empty()) report += ": " + place;
  if (!e.reason().empty()) report += ": " + EscapeForReport(e.reason());
  return report;
}

// Whether the trap's line reached DOOR.ERR, for the end of the trap's report.
std::string LoggedText(const TerminalState& s) {
  if (s.ErrorLogged) return std::string("; logged in ") + kErrorLogName;
  return std::string("; could not be logged in ") + kErrorLogName + ": " + s.ErrorLogFailure;
}

}  // namespace

// A hang-up while a file waits for another program's lock ends the visit as carrier loss, at
// once; the file layer is handed the check for the visit and gets it back at its end.
class HangUpDuringWaits {
 public:
  HangUpDuringWaits(FileSystem& files, Terminal& t) : files_(files) {
    files_.SetWaitInterrupted([&t] { CheckCarrier(t); });
  }
  ~HangUpDuringWaits() { files_.SetWaitInterrupted(nullptr); }
  HangUpDuringWaits(const HangUpDuringWaits&) = delete;
  HangUpDuringWaits& operator=(const HangUpDuringWaits&) = delete;

 private:
  FileSystem& files_;
};

DoorOutcome RunDoor(Platform& platform, std::string_view commandLine) {
  Terminal terminal{platform, {}};
  const HangUpDuringWaits hangUps(platform.files(), terminal);
  VisitLocks locks;
  HostData host;
  Adventure adventure{terminal, host, {}};
  std::string report;
  try {
    try {
      StartUp(adventure, commandLine, locks);
    } catch (const RuntimeError& e) {
      if (!terminal.state.ErrorTrapArmed) throw StartUpFailure{"cwright1: " + FailureText(e)};
      report = TrappedReport(e);
      ErrorTrap(terminal, e.number());
    } catch (const std::bad_alloc&) {
      if (!terminal.state.ErrorTrapArmed) throw StartUpFailure{"cwright1: out of memory"};
      report = "cwright1: run-time error " + std::to_string(kOutOfMemory) + " (" +
               std::string(DescribeError(kOutOfMemory)) + ")";
      ErrorTrap(terminal, kOutOfMemory);
    }
  } catch (const ProgramEnd& end) {
    if (end.row == ExitRow::kRunTimeError && !report.empty()) report += LoggedText(terminal.state);
    // The caller hung up while the trap told them (or while it waited to log): carrier loss
    // ends the visit, and the report says how far the trap came.
    if (end.row == ExitRow::kCarrierLost && !report.empty()) {
      report += terminal.state.ErrorLogged
                    ? std::string("; logged in ") + kErrorLogName
                    : std::string("; the caller hung up before it was logged in ") + kErrorLogName;
    }
    if (end.row == ExitRow::kInvalidCommandLine && !platform.HasConsole()) {
      report =
          "cwright1: Invalid command line paramater.\n"
          "usage: cwright1 /CP<module directory without its final backslash> /N<node, at most "
          "two digits>, or cwright1 LOCAL (cwright1 --help tells more)";
    }
    return {ExitStatus(end.row), report};
  } catch (const StartUpFailure& failure) {
    return {ExitStatus(failure.row), failure.report};
  }
}

}  // namespace cw
