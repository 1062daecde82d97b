/*
 * Turns program arguments into checked item values and a list of actions, then applies them to the
 * setup state. Parsing touches no state and throws at the first fault, so a bad command line runs
 * nothing. The run copies the values into the form's items first; the actions then report through
 * the state's failure flag and message lists, which are read after each one.
 */
#include "setup/command_line.h"

#include <utility>

#include "platform/report_text.h"
#include "setup/edit_field.h"
#include "setup/install_module.h"
#include "setup/save_node_config.h"

namespace cw {

namespace {

struct ItemOption {
  std::string_view name;
  int item;
};

constexpr ItemOption kItemOptions[] = {
    {"--node", kNodeNumberItem},
    {"--host", kHostDirItem},
    {"--module", kModuleDirItem},
    {"--irq", kIrqItem},
};

struct ActionOption {
  std::string_view name;
  SetupAction action;
};

constexpr ActionOption kActionOptions[] = {
    {"--save", SetupAction::kSave},
    {"--install", SetupAction::kInstall},
    {"--uninstall", SetupAction::kUninstall},
};

std::string Quoted(std::string_view text) {
  return "'" + EscapeForReport(text) + "'";
}

// The notices and the true causes the run has gathered, moved to `errors` in that order.
void MoveMessages(SetupState& state, std::vector<std::string>& errors) {
  for (std::vector<std::string>* lines : {&state.Notices, &state.FailureReports}) {
    for (std::string& line : *lines) errors.push_back(std::move(line));
    // The moved-from strings must go, or the next call would append them again.
    lines->clear();
  }
}

}  // namespace

SetupCommand ParseSetupCommand(const std::vector<std::string>& args) {
  SetupCommand command;
  for (size_t at = 0; at < args.size(); ++at) {
    std::string name = args[at];
    std::optional<std::string> joined;
    // Splits at the first "=", so "--node=5" gives the name "--node" and the value "5"; "--host="
    // gives an empty value, which still counts as given.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      joined = name.substr(equals + 1);
      name.resize(equals);
    }
    bool known = false;
    for (const ActionOption& option : kActionOptions) {
      if (name != option.name) continue;
      if (joined) throw SetupUsageError(name + " takes no value");
      command.actions.push_back(option.action);
      known = true;
    }
    for (const ItemOption& option : kItemOptions) {
      if (name != option.name) continue;
      // The run sets every item before its first action, so an item placed after an action could
      // not apply to the later actions alone.
      if (!command.actions.empty()) {
        throw SetupUsageError(name + " comes after an action: give the items first");
      }
      std::optional<std::string>& value = command.items[option.item - 1];
      if (value) throw SetupUsageError(name + " is given twice");
      if (!joined && at + 1 == args.size()) throw SetupUsageError(name + " needs a value");
      // The next argument is taken whatever it looks like: "--host --save" takes "--save" as the
      // directory, which is then refused for its "-".
      value = joined ? *joined : args[++at];
      if (const std::string why = FieldRefusal(option.item, *value); !why.empty()) {
        throw SetupUsageError(name + " " + Quoted(*value) + ": " + why);
      }
      known = true;
    }
    if (!known) throw SetupUsageError("unknown option " + Quoted(args[at]));
  }
  if (command.actions.empty()) {
    throw SetupUsageError("no action given: --save, --install or --uninstall");
  }
  return command;
}

int RunSetupCommand(SetupContext& ctx, const SetupCommand& command,
                    std::vector<std::string>& errors) {
  SetupState& state = ctx.state;
  state.WithoutForm = true;
  for (int item = kNodeNumberItem; item <= kIrqItem; ++item) {
    if (const std::optional<std::string>& value = command.items[item - 1]) {
      Item(state, item).value = *value;
    }
  }
  // A failed check has already started the form over, so going on would act on values the caller
  // did not give.
  if (command.items[kHostDirItem - 1] && !CheckHostMenu(ctx)) {
    MoveMessages(state, errors);
    return kSetupOtherFailure;
  }
  bool anyFailed = false;
  for (const SetupAction action : command.actions) {
    // Cleared for each action so that an earlier failure is not counted against a later one.
    state.LastActionFailed = false;
    switch (action) {
      case SetupAction::kSave:
        SaveNodeConfig(ctx);
        break;
      case SetupAction::kInstall:
        InstallModule(ctx);
        break;
      case SetupAction::kUninstall:
        UninstallModule(ctx);
        break;
    }
    anyFailed = anyFailed || state.LastActionFailed;
    MoveMessages(state, errors);
  }
  // The flag now belongs to the last action: a failed install before a good save gives 1, the
  // reverse gives 3.
  if (state.LastActionFailed) return kSetupLastActionFailed;
  return anyFailed ? kSetupOtherFailure : kSetupDone;
}

}  // namespace cw
