// cwsetup: the installer's form on the local console. It takes no arguments.
#include <exception>
#include <iostream>

#include "platform/posix/posix_platform.h"
#include "setup/setup_form.h"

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
  try {
    cw::SetupContext ctx(platform);
    cw::RunSetupForm(ctx);
  } catch (const std::exception& e) {
    platform.Restore();
    std::cerr << "cwsetup: " << e.what() << "\n";
    return 1;
  }
  platform.Restore();
  return 0;
}
