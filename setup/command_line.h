// cwsetup without the form, for scripts: items 1-4 from options, then the save, install and
// uninstall asked for, in the order given, each run by the very procedure the form runs for
// it. Notices go to standard error instead of row 21, with no tone and no pause.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/speaker.h"
#include "setup/setup_state.h"

namespace cw {

// The exit statuses of cwsetup, the form's and the command line's.
enum SetupExitStatus : int {
  kSetupDone = 0,
  kSetupOtherFailure = 1,
  kSetupUsageError = 2,
  kSetupLastActionFailed = 3,
};

enum class SetupAction { kSave, kInstall, kUninstall };

struct SetupCommand {
  // The values of items 1-4 (index 0 is item 1) as given; unset keeps the form's default.
  std::array<std::optional<std::string>, 4> items;
  std::vector<SetupAction> actions;
};

// A command line the installer cannot use; its text says what is wrong.
struct SetupUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The options of `args` (the program's arguments after its name) taken apart:
//   [--node N] [--host DIR] [--module DIR] [--irq TEXT] ACTION...
//   ACTION: --save | --install | --uninstall
// (a value also joined by "="). Every value must be one the field's editor takes. Throws
// SetupUsageError for an unknown option, a value the field refuses, an item given twice or
// after an action, or no action.
SetupCommand ParseSetupCommand(const std::vector<std::string>& args);

// Runs `command` without the form: the items take their values; a given host directory is
// checked as accepting item 2 checks it (a failed check ends the run, since the form would
// start over from its defaults); then each action. Every notice, followed by the true
// causes of its failure, is appended to `errors`, one line each. Returns the exit status:
// kSetupDone when every action was done, kSetupLastActionFailed when the last one failed,
// kSetupOtherFailure when the host check or an earlier action failed.
int RunSetupCommand(SetupContext& ctx, const SetupCommand& command,
                    std::vector<std::string>& errors);

// The seams a run without the form needs no more of: a screen that is never drawn, no
// keyboard, and a speaker that sounds nothing and takes no time.
class HiddenConsole : public Console {
 public:
  bool Shown() override { return false; }
  bool HasKeyboard() override { return false; }
  std::string ReadKey() override { return ""; }
};

class QuietSpeaker : public Speaker {
 public:
  void Tone(double, double) override {}
};

}  // namespace cw
