/*
 * Takes trimmed copies of the form's four edited values, names and writes the node's file from
 * them, and puts them in the shared state once the write has returned.
 */
#include "setup/save_node_config.h"

#include "door/hostdata/node_config.h"
#include "platform/basic_text.h"
#include "platform/node_config_name.h"
#include "platform/runtime_error.h"
#include "setup/setup_screen.h"

namespace cw {

std::string NodeConfigFileName(const SavedValues& values) {
  return InstallerConfigFileName(values.moduleDir, values.nodeNumber);
}

void SaveNodeConfig(SetupContext& ctx) {
  SetupState& state = ctx.state;
  const SavedValues values{
      Trim(Item(state, kNodeNumberItem).value), Trim(Item(state, kHostDirItem).value),
      Trim(Item(state, kModuleDirItem).value), Trim(Item(state, kIrqItem).value)};
  try {
    WriteNodeConfig(ctx.files, NodeConfigFileName(values), values.hostDir, values.moduleDir,
                    values.nonStandardIrq);
    // Install registers the directories of the file that was really written.
    state.Saved = values;
    state.ConfigSaved = true;
    state.LastActionFailed = false;
  } catch (const RuntimeError& e) {
    // Only RuntimeError becomes a notice here; any other exception leaves the function before the
    // highlight moves.
    RecordFailure(state, "save", e);
    state.LastActionFailed = true;
    ShowErrorNotice(ctx, "The Directory " + values.moduleDir + " does not exist.", 17,
                    NoticeSound::kHighSweep, false);
  }
  // Reached after a failed write too, so the highlight moves on to the install item either way.
  state.CurrentItem = kInstallItem;
  ctx.console.screen().SetCursorVisible(false);
  state.KeyText.clear();
  state.EditKey.clear();
}

}  // namespace cw
