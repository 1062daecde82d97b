// cwsetup: the installer's form on the local console. It takes no arguments but --help and
// --version.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "charmwright_version.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_reporter.h"
#include "platform/posix/posix_speaker.h"
#include "setup/setup_form.h"

namespace {

// The exit status when the last save, install or uninstall asked for failed.
constexpr int kLastActionFailed = 3;

constexpr char kUsage[] = R"(Usage: cwsetup
       cwsetup --help | --version

The Charmwright installer: run it once per node on the BBS machine's console (an 80x25
terminal with a keyboard). Its form writes the node configuration IGM<node>.DAT into the
module directory and installs the door in the host's 3RDPARTY.DAT and 3RDMENU.TXT, or
uninstalls it. Up and Down move, Enter edits or acts, Esc quits.

Environment:
  CHARMWRIGHT_DRIVE_X   the directory that the DOS drive X: stands for (/ when unset), so
                        that C:\LORD\ with CHARMWRIGHT_DRIVE_C=/srv/bbs is /srv/bbs/LORD/

Exit status: 0 done, 1 no keyboard or a failure, 2 arguments given, 3 the last save,
install or uninstall asked for failed.
)";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "cwsetup (Charmwright) " CHARMWRIGHT_VERSION "\n";
    return 0;
  }
  if (argc > 1) {
    std::cerr << "usage: " << argv[0] << "\n"
              << "cwsetup takes no arguments: run it on the console and fill in its form.\n";
    return 2;
  }
  // The seams the installer works through, as Linux gives them: no caller's line.
  cw::PosixFileSystem files;
  cw::PosixReporter reporter(cw::ReportPlaces{"cwsetup"});
  cw::PosixConsole console(cw::PosixProgram::kInstaller);
  cw::PosixClock clock(&console, nullptr);
  cw::PosixSpeaker speaker(console, clock);
  if (!console.HasKeyboard()) {
    console.Restore();
    reporter.Report(
        "cwsetup: standard input is not a terminal; run cwsetup on a console with a keyboard.");
    return 1;
  }
  cw::SetupContext ctx(clock, console, speaker, files);
  int status = 0;
  try {
    cw::RunSetupForm(ctx);
    status = ctx.state.LastActionFailed ? kLastActionFailed : 0;
  } catch (const std::exception& e) {
    ctx.state.FailureReports.push_back(std::string("cwsetup: ") + e.what());
    status = 1;
  }
  // The screen is handed back first, so that the true causes of the notices can be read.
  console.Restore();
  for (const std::string& line : ctx.state.FailureReports) reporter.Report(line);
  return status;
}
