// What the installer draws: the form with its frame and items, the notice on row 21 with
// its tone sweep, and the closing screen.
#pragma once

#include <string_view>

#include "setup/setup_state.h"

namespace cw {

// Clears the screen and draws the fixed parts: title area, rules, frame, status row.
void DrawSetupScreen(SetupContext& ctx);

// One item's label and value on its row, light green when highlighted.
void DrawItem(SetupContext& ctx, int number);
// The highlighted item's help line on row 23.
void DrawHelpLine(SetupContext& ctx);
// Every item, then the help line.
void DrawItemList(SetupContext& ctx);

enum class NoticeSound {
  kHighSweep,  // 800 Hz up to 1300 Hz: a directory or file that is missing
  kLowSweep,   // 37 Hz up to 70 Hz: the module cannot be installed yet
};

// Shows `text` in light red on row 21 at `column`, sounds the sweep and pauses 2 seconds;
// then sets green. `hideCursor` hides the cursor before and after. Without the form, the
// text is kept for standard error instead, with no tone and no pause.
void ShowErrorNotice(SetupContext& ctx, std::string_view text, int column, NoticeSound sound,
                     bool hideCursor);

// The closing screen's picture: the band of the product name, the blue panel, the thanks.
void DrawExitScreen(SetupContext& ctx);

// The closing screen on a screen just cleared: its picture, a rising run of tones,
// 3 seconds, then a cleared light grey screen.
void ShowExitScreen(SetupContext& ctx);

}  // namespace cw
