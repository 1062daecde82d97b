// cwsetup: the installer's form on the local console. It takes no arguments.
#include <exception>
#include <iostream>
#include <string>

#include "platform/posix/posix_platform.h"
#include "setup/setup_form.h"

namespace {

// The exit status when the last save, install or uninstall asked for failed.
constexpr int kLastActionFailed = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::cerr << "usage: " << argv[0] << "\n"
              << "cwsetup takes no arguments: run it on the console and fill in its form.\n";
    return 2;
  }
  cw::PosixPlatform platform;
  if (!platform.HasKeyboard()) {
    platform.Restore();
    std::cerr << "cwsetup: standard input is not a terminal; run cwsetup on a console with a "
                 "keyboard.\n";
    return 1;
  }
  cw::SetupContext ctx(platform);
  try {
    cw::RunSetupForm(ctx);
  } catch (const std::exception& e) {
    platform.Restore();
    for (const std::string& line : ctx.state.FailureReports) std::cerr << line << "\n";
    std::cerr << "cwsetup: " << e.what() << "\n";
    return 1;
  }
  // The screen is handed back first, so that the true causes of the notices can be read.
  platform.Restore();
  for (const std::string& line : ctx.state.FailureReports) std::cerr << line << "\n";
  return ctx.state.LastActionFailed ? kLastActionFailed : 0;
}
