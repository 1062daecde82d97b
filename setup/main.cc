// cwsetup: the installer's form on the local console; with options, the same save, install
// and uninstall without the form, for scripts.
#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "charmwright_version.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_reporter.h"
#include "platform/posix/posix_speaker.h"
#include "setup/command_line.h"
#include "setup/exit_statuses.h"
#include "setup/setup_form.h"

namespace {

constexpr char kSynopsis[] = R"(Usage: cwsetup
       cwsetup [--node N] [--host DIR] [--module DIR] [--irq TEXT] ACTION...
       cwsetup --help | -h | --version
)";

constexpr char kUsage[] = R"(
The Charmwright installer. Without arguments it shows its form on the BBS machine's console
(an 80x25 terminal with a keyboard): run it once per node. The form writes the node
configuration IGM<node>.DAT into the module directory and installs the door in the host's
3RDPARTY.DAT and 3RDMENU.TXT, or uninstalls it. Up and Down move, Enter edits or acts, Esc
quits.

With options it does the same without the form, for scripts: the items take the values
given (the form's defaults otherwise), each as its field would take it, and the actions run
in the order given, each as Enter on its item runs it (an install is refused before a save
in the same run). The form's notices are written on standard error instead, each followed by
its true cause; no tones, no pauses.
  --node N          item 1, the node number: digits, at most 2 (1)
  --host DIR        item 2, the LORD main directory: A-Z, digits, : and \, at most 20
                    (C:\LORD\); its 3RDMENU.TXT is read as accepting the item reads it
  --module DIR      item 3, the IGM main directory: A-Z, : and \, at most 20 (C:\LORD\IGM\)
  --irq TEXT        item 4, the non-standard IRQ: digits, H or h, at most 4 (0)
ACTION:
  --save            Save Node Configuration
  --install         Install Charmwright
  --uninstall       Uninstall Charmwright
A value may also be joined by "=" (--node=2); every field takes spaces too. End both
directories with \: the installer appends file names to them as typed.

Environment:
  CHARMWRIGHT_DRIVE_X   the directory that the DOS drive X: stands for (/ when unset), so
                        that C:\LORD\ with CHARMWRIGHT_DRIVE_C=/srv/bbs is /srv/bbs/LORD/

)";

// The form on the console; its exit status.
int RunForm(cw::PosixReporter& reporter) {
  // The seams the installer works through, as Linux gives them: no caller's line.
  cw::PosixFileSystem files;
  cw::PosixConsole console(cw::PosixProgram::kInstaller);
  cw::PosixClock clock(&console, nullptr);
  cw::PosixSpeaker speaker(console, clock);
  if (!console.HasKeyboard()) {
    console.Restore();
    reporter.Report(
        "cwsetup: standard input is not a terminal; run cwsetup on a console with a keyboard, "
        "or give it options (cwsetup --help).");
    return cw::kSetupOtherFailure;
  }
  cw::SetupContext ctx(clock, console, speaker, files);
  int status = cw::kSetupDone;
  try {
    cw::RunSetupForm(ctx);
    status = ctx.state.LastActionFailed ? cw::kSetupLastActionFailed : cw::kSetupDone;
  } catch (const std::exception& e) {
    ctx.state.FailureReports.push_back(std::string("cwsetup: ") + e.what());
    status = cw::kSetupOtherFailure;
  }
  // The screen is handed back first, so that the true causes of the notices can be read.
  console.Restore();
  for (const std::string& line : ctx.state.FailureReports) reporter.Report(line);
  return status;
}

// The same without the form: no screen drawn, no keyboard read, no tone sounded.
int RunCommand(cw::PosixReporter& reporter, const cw::SetupCommand& command) {
  cw::PosixFileSystem files;
  cw::HiddenConsole console;
  cw::QuietSpeaker speaker;
  cw::PosixClock clock(nullptr, nullptr);
  cw::SetupContext ctx(clock, console, speaker, files);
  std::vector<std::string> errors;
  int status = cw::kSetupOtherFailure;
  try {
    status = cw::RunSetupCommand(ctx, command, errors);
  } catch (const std::exception& e) {
    errors.push_back(std::string("cwsetup: ") + e.what());
  }
  for (const std::string& line : errors) reporter.Report(line);
  return status;
}

// The status of --help and --version: a text that could not be written (a full disk) is a
// failure, since it is all they give.
int Printed() {
  std::cout.flush();
  if (std::cout) return cw::kSetupDone;
  std::cerr << "cwsetup: cannot write to standard output: " << std::strerror(errno) << "\n";
  return cw::kSetupOtherFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kSynopsis << kUsage << cw::ExitStatusHelp(cw::kSetupExitStatuses);
    return Printed();
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "cwsetup (Charmwright) " CHARMWRIGHT_VERSION "\n";
    return Printed();
  }
  cw::PosixReporter reporter(cw::ReportPlaces{"cwsetup"});
  if (args.empty()) return RunForm(reporter);
  cw::SetupCommand command;
  try {
    command = cw::ParseSetupCommand(args);
  } catch (const cw::SetupUsageError& e) {
    std::cerr << "cwsetup: " << e.what() << "\n" << kSynopsis << "(cwsetup --help tells more)\n";
    return cw::kSetupUsageError;
  }
  return RunCommand(reporter, command);
}
