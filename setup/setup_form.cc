/*
 * Runs the form as a loop that blocks for a key, keeps it in the shared state, then moves the
 * highlight, acts on the item or leaves. A move repaints two items and the help line. An action
 * may have drawn a notice, so the whole form is drawn again after it.
 */
#include "setup/setup_form.h"

#include <optional>

#include "setup/edit_field.h"
#include "setup/install_module.h"
#include "setup/save_node_config.h"
#include "setup/setup_screen.h"

namespace cw {

namespace {

constexpr char kEnter = '\r';
constexpr char kEsc = '\x1b';
constexpr char kScanUp = 72;
constexpr char kScanDown = 80;

// Only keys without a character (byte 0, scan code) move the highlight, so that the
// letters H and P, which share the arrows' codes, do not.
int HighlightStep(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return 0;
  if (key[1] == kScanDown) return 1;
  if (key[1] == kScanUp) return -1;
  return 0;
}

}  // namespace

std::string WaitForKey(SetupContext& ctx) {
  for (;;) {
    std::string key = ctx.console.ReadKey();
    if (!key.empty()) return key;
    // Tested before waiting, since a keyboard that is gone would leave the loop waiting for a key
    // that cannot come.
    if (!ctx.console.HasKeyboard()) throw KeyboardLost();
    ctx.clock.Wait(kForKey, std::nullopt);
  }
}

void ReturnToForm(SetupContext& ctx) {
  ChooseInstallItem(ctx.state);
  DrawSetupScreen(ctx);
  DrawItemList(ctx);
}

void ActOnItem(SetupContext& ctx) {
  SetupState& state = ctx.state;
  switch (state.CurrentItem) {
    case kSaveItem:
      SaveNodeConfig(ctx);
      break;
    case kInstallItem:
      if (state.ModuleInstalled) {
        UninstallModule(ctx);
      } else {
        InstallModule(ctx);
      }
      // The redraw that follows therefore highlights the node number, not item 6.
      state.CurrentItem = 1;
      break;
    default:
      EditField(ctx, state.CurrentItem);
      break;
  }
}

void RunSetupForm(SetupContext& ctx) {
  SetupState& state = ctx.state;
  Screen& screen = ctx.console.screen();
  // The cursor shows only while a value is typed.
  screen.SetCursorVisible(false);
  ReturnToForm(ctx);
  for (;;) {
    state.KeyText = WaitForKey(ctx);
    if (state.KeyText.size() == 1 && state.KeyText[0] == kEsc) {
      screen.ClearAll();
      ShowExitScreen(ctx);
      return;
    }
    if (const int step = HighlightStep(state.KeyText); step != 0) {
      const int previous = state.CurrentItem;
      // Items count from 1, so the step wraps on a count from 0: down from 6 gives (5 + 1 + 6) % 6
      // + 1 = 1. Without the added kFormItems, up from 1 would give 0, which Item rejects.
      state.CurrentItem = (previous - 1 + step + kFormItems) % kFormItems + 1;
      DrawItem(ctx, previous);
      DrawItem(ctx, state.CurrentItem);
      DrawHelpLine(ctx);
    } else if (state.KeyText.size() == 1 && state.KeyText[0] == kEnter) {
      ActOnItem(ctx);
      ReturnToForm(ctx);
    }
  }
}

}  // namespace cw
