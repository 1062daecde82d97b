// cwright1, the door: started by the host game for a caller, it runs one visit and returns
// to the host with the caller still connected.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "charmwright_version.h"
#include "door/exit_statuses.h"
#include "door/start_up.h"
#include "door/terminal/command_line.h"
#include "door/terminal/program_end.h"
#include "platform/posix/posix_caller_line.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_reporter.h"

namespace {

constexpr char kUsage[] =
    R"(Usage: cwright1 /CP<module directory without its final backslash> /N<node>
       cwright1 LOCAL
       cwright1 --help | -h | --version

Charmwright, an in-game module for Legend of the Red Dragon. The host game starts the door
for a caller with the command line that cwsetup registered, for example
  cwright1 '/CPC:\LORD\IGM' /N1
which reads C:\LORD\IGM\IGM1.DAT, the host's drop file INFO.1 and the caller's record in
PLAYER.DAT. The node number has one or two digits. LOCAL reads IGM1.DAT in the current
directory and opens no line.

Environment (platform settings, like DOS drive assignments):
  CHARMWRIGHT_DRIVE_X   the directory that the DOS drive X: stands for (/ when unset)
  CHARMWRIGHT_COMn      the caller's line COMn (n 1-4), /dev/ttyS<n-1> when unset:
                          a device path     a serial port or pseudo-terminal
                          stdio             the door's standard input and output
                          fd:N              descriptor N, passed by the launching program
                          telnet:stdio, telnet:fd:N
                                            the same, speaking the telnet protocol (a raw
                                            telnet socket from inetd or a socket unit)

)";

// The status of --help and --version: their text is all they give, so one that cannot be
// written (a full disk) is a failure.
int Printed() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout))
    return cw::ExitStatus(cw::ExitRow::kNormalReturn);
  std::fprintf(stderr, "cwright1: cannot write to standard output: %s\n", std::strerror(errno));
  return cw::ExitStatus(cw::ExitRow::kInvalidCommandLine);
}

}  // namespace

int main(int argc, char** argv) {
  // Only these exact single arguments; any other line is the host's.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    std::fputs(cw::ExitStatusHelp(cw::kDoorExitStatuses).c_str(), stdout);
    return Printed();
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("cwright1 (Charmwright) " CHARMWRIGHT_VERSION);
    return Printed();
  }
  // The seams the door works through, as Linux gives them: the caller's line first, since
  // the console and the reports keep off it.
  cw::PosixFileSystem files;
  cw::PosixReporter reporter(cw::ReportPlaces{"cwright1", true});
  cw::PosixCallerLine line(&reporter);
  reporter.KeepOff(line);
  cw::PosixConsole console(cw::PosixProgram::kDoor, &line, &reporter);
  cw::PosixClock clock(&console, &line);
  // Held until the watch is down: the next door on the node, which may start the moment the
  // node is free, makes a watch socket of its own at the same name.
  cw::VisitLocks locks;
  const cw::DoorOutcome outcome =
      cw::RunDoor(cw::DoorSeams{clock, console, line, files}, cw::JoinArguments(argc, argv), locks);
  line.Flush();
  console.EndWatch(outcome.status);  // a watcher sees the last screen and how the visit ended
  locks = {};                        // the node and the player free for the next door
  console.Restore();                 // the terminal first, so that the report is readable
  line.RestoreSettings();
  if (!outcome.report.empty()) reporter.Report(outcome.report);
  return outcome.status;
}
