#include "door/start_up.h"

#include <memory>
#include <new>

#include "door/adventure/adventure.h"
#include "door/hostdata/host_data.h"
#include "door/hostdata/player_record.h"
#include "door/hostdata/record_file.h"
#include "door/hostdata/visit_locks.h"
#include "door/start_up_reports.h"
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

// A start-up step that failed before the error trap was armed, with what was being done; or
// another door holding the node or the player.
struct StartUpFailure {
  std::string report;
  ExitRow row = ExitRow::kStartUpFailure;
};

// Runs one step of start-up; a failure stops the door with a report that names the file and
// what could not be done with it ("read the drop file").
template <class Step>
void StartUpStep(FileSystem& files, const char* what, Step&& step) {
  try {
    step();
  } catch (const RuntimeError& e) {
    throw StartUpFailure{StartUpFailureReport(files, what, e)};
  }
}

// The start-up sequence. Never returns: the adventure ends the program from inside.
[[noreturn]] void StartUp(Adventure& adventure, std::string_view commandLine, VisitLocks& locks) {
  Terminal& t = adventure.terminal;
  HostData& host = adventure.host;
  TerminalState& s = t.state;
  FileSystem& files = t.files;

  // The spells' flags start clear in a fresh Adventure; the control texts are constants.
  t.console.screen().ClearAll();
  const CommandLineKind kind = ParseCommandLine(s, commandLine);
  if (kind == CommandLineKind::kInvalid) {
    Screen& screen = t.console.screen();
    screen.NewLine();
    screen.WriteLine("Invalid command line paramater.");
    screen.NewLine();
    throw ProgramEnd{ExitRow::kInvalidCommandLine};
  }

  StartUpStep(files, "read the node configuration",
              [&] { ReadNodeConfig(files, host.config, s.ConfigFileName); });
  StartUpStep(files, "read the drop file",
              [&] { AccessDropFile(files, host, kReadDropFile, s.NodeNumber, 0); });
  // One door per node: the node's span of the host directory's lock file is held for the
  // whole visit, wherever the node's configuration lies. Another door's rewrite of the drop
  // file replaces it whole, so reading it first is safe.
  StartUpStep(files, "open the lock file", [&] {
    if (!HoldNode(files, host.config, s.NodeNumber, locks)) {
      throw StartUpFailure{NodeInUseReport(s.NodeNumber), ExitRow::kInUse};
    }
    // The node is this door's: the system operator may watch it (only its holder may replace
    // what a killed door left there).
    if (locks.node) t.console.OfferWatch(LockDirectory(files, host.config), s.NodeNumber);
  });
  int16_t status = kRecordDone;
  StartUpStep(files, "read the player file", [&] {
    // One door per player: the record is held from before it is read to the end.
    const int16_t record = host.drop.recordNumber;
    if (record >= 1 && !HoldPlayer(files, host.config, record, locks)) {
      // Reading the record only to name the player in the report changes nothing.
      const bool named = AccessPlayerRecord(files, host, kReadPlayerRecord) == kRecordDone;
      throw StartUpFailure{
          PlayerInUseReport(record, named ? host.PlayerName : "", PlayerFilePath(host.config)),
          ExitRow::kInUse};
    }
    status = AccessPlayerRecord(files, host, kReadPlayerRecord);
  });
  if (status != kRecordDone) {
    throw StartUpFailure{NoRecordReport(PlayerFilePath(host.config), host.drop.recordIndex)};
  }

  // No output depends on this seed: every draw (DrawAmount) seeds the generator again from
  // the clock's seconds before it draws. It is kept as the start-up sequence has it.
  SeedRandom(adventure.state, TimeOfDayExact(t));
  s.ErrorTrapArmed = true;

  // "LOCAL" read node 1's files (ParseCommandLine gave it node 1); it opens no line.
  if (kind == CommandLineKind::kLocal) s.LocalMode = 1;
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

DoorOutcome RunDoor(const DoorSeams& seams, std::string_view commandLine) {
  VisitLocks locks;
  return RunDoor(seams, commandLine, locks);
}

DoorOutcome RunDoor(const DoorSeams& seams, std::string_view commandLine, VisitLocks& locks) {
  Terminal terminal{seams.clock, seams.console, seams.line, seams.files, {}};
  const HangUpDuringWaits hangUps(seams.files, terminal);
  HostData host;
  Adventure adventure{terminal, host, {}};
  std::string report;
  try {
    try {
      StartUp(adventure, commandLine, locks);
    } catch (const RuntimeError& e) {
      if (!terminal.state.ErrorTrapArmed) {
        throw StartUpFailure{FailureReport(kDoorProgram, "cannot start:", e)};
      }
      report = TrappedReport(e);
      ErrorTrap(terminal, e.number());
    } catch (const std::bad_alloc&) {
      const RuntimeError outOfMemory(kOutOfMemory, "");
      if (!terminal.state.ErrorTrapArmed) {
        throw StartUpFailure{FailureReport(kDoorProgram, "cannot start:", outOfMemory)};
      }
      report = TrappedReport(outOfMemory);
      ErrorTrap(terminal, kOutOfMemory);
    }
  } catch (const ProgramEnd& end) {
    const TerminalState& s = terminal.state;
    if (end.row == ExitRow::kRunTimeError && !report.empty()) {
      report += LoggedText(s.ErrorLogged, s.ErrorLogFailure);
    }
    // The caller hung up while the trap told them (or while it waited to log): carrier loss
    // ends the visit, and the report says how far the trap came.
    if (end.row == ExitRow::kCarrierLost && !report.empty()) {
      report += HungUpBeforeLoggedText(s.ErrorLogged);
    }
    if (end.row == ExitRow::kInvalidCommandLine && !seams.console.Shown()) {
      report = InvalidCommandLineReport();
    }
    return {ExitStatus(end.row), report};
  } catch (const StartUpFailure& failure) {
    return {ExitStatus(failure.row), failure.report};
  }
}

}  // namespace cw
