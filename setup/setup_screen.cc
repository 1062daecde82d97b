/*
 * Paints the form and the closing screen at fixed rows and columns, each piece setting its own
 * colour before it writes. DrawSetupScreen clears everything, so it has to run before the items
 * and the help line. Those two can then be repainted alone, over their old text, when the
 * highlight moves. The form and the closing screen share one frame, drawn in whatever colour is
 * current.
 */
#include "setup/setup_screen.h"

#include <string>

namespace cw {

namespace {

constexpr double kTimerTick = 1.0 / 18.2;  // seconds of one PC timer tick

// Code page 437 line and block characters.
constexpr char kSingleHorizontal = '\xC4';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kFullBlock = '\xDB';

constexpr int kFrameTop = 7, kFrameBottom = 19, kFrameLeft = 10, kFrameRight = 70;

void WriteAt(Screen& screen, int row, int col, std::string_view text) {
  screen.Locate(row, col);
  screen.Write(text);
}

// The double frame around the items, in the current colour.
void DrawFrame(Screen& screen) {
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
    WriteAt(screen, row, kFrameLeft, std::string(1, kDoubleVertical));
    WriteAt(screen, row, kFrameRight, std::string(1, kDoubleVertical));
  }
  // The corners are left out: columns 11 to 69 make 70 - 10 - 1 = 59 characters.
  const std::string across(kFrameRight - kFrameLeft - 1, kDoubleHorizontal);
  WriteAt(screen, kFrameTop, kFrameLeft + 1, across);
  WriteAt(screen, kFrameBottom, kFrameLeft + 1, across);
  WriteAt(screen, kFrameTop, kFrameLeft, std::string(1, kDoubleTopLeft));
  WriteAt(screen, kFrameTop, kFrameRight, std::string(1, kDoubleTopRight));
  WriteAt(screen, kFrameBottom, kFrameLeft, std::string(1, kDoubleBottomLeft));
  WriteAt(screen, kFrameBottom, kFrameRight, std::string(1, kDoubleBottomRight));
}

}  // namespace

void DrawSetupScreen(SetupContext& ctx) {
  Screen& screen = ctx.console.screen();
  screen.SetColour(7, 0);
  screen.ClearAll();

  screen.SetColour(10, 0);
  WriteAt(screen, 1, 7, "          Custom Charmwright Installation Program ver 1.01a");
  WriteAt(screen, 2, 7, std::string(15, ' ') + "An in-game module for Legend of the Red Dragon");
  WriteAt(screen, 3, 7, std::string(19, ' ') + "Run it once for every node of your BBS");
  WriteAt(screen, 4, 7, std::string(21, ' ') + "Arrows move, Enter picks, Esc leaves");

  screen.SetColour(5, 0);
  const std::string rule(78, kSingleHorizontal);
  WriteAt(screen, 5, 1, rule);
  WriteAt(screen, 24, 1, rule);

  screen.SetColour(7, 0);
  DrawFrame(screen);

  screen.SetColour(17, 2);
  WriteAt(screen, 25, 2, " USE CAPS ");
  screen.SetColour(2, 0);
  WriteAt(screen, 25, 68, "Esc to QUIT");
}

void DrawItem(SetupContext& ctx, int number) {
  Screen& screen = ctx.console.screen();
  const FormItem& item = Item(ctx.state, number);
  screen.SetColour(number == ctx.state.CurrentItem ? 10 : 2, 0);
  // Item 1 lands on row 9 and item 6 on row 14, inside the frame. Nothing is erased first, so a
  // value that got shorter needs the full redraw.
  WriteAt(screen, 8 + number, 12, item.label + item.value);
}

void DrawHelpLine(SetupContext& ctx) {
  Screen& screen = ctx.console.screen();
  screen.SetColour(7, 0);
  // The old help is not erased; the blanks around each help text cover what the previous one left.
  WriteAt(screen, 23, 10, Item(ctx.state, ctx.state.CurrentItem).help);
}

void DrawItemList(SetupContext& ctx) {
  for (int number = 1; number <= kFormItems; ++number) DrawItem(ctx, number);
  DrawHelpLine(ctx);
}

// The text stays on row 21 after the pause; in the key loop it goes when ReturnToForm clears the
// screen after the action.
void ShowErrorNotice(SetupContext& ctx, std::string_view text, int column, NoticeSound sound,
                     bool hideCursor) {
  if (ctx.state.WithoutForm) {
    ctx.state.Notices.push_back("cwsetup: " + std::string(text));
    return;
  }
  Screen& screen = ctx.console.screen();
  screen.Locate(21, column);
  if (hideCursor) screen.SetCursorVisible(false);
  screen.SetColour(12, 0);
  screen.WriteLine(text);
  if (sound == NoticeSound::kHighSweep) {
    // 501 tones of 0.002 tick each, about 0.055 seconds in all.
    for (int hz = 800; hz <= 1300; ++hz) ctx.speaker.Tone(hz, 0.002 * kTimerTick);
  } else {
    // 34 tones of a quarter tick each, 8.5 ticks or about 0.47 seconds.
    for (int hz = 37; hz <= 70; ++hz) ctx.speaker.Tone(hz, 0.25 * kTimerTick);
  }
  ctx.clock.Sleep(2);
  screen.SetColour(2, 0);
  if (hideCursor) screen.SetCursorVisible(false);
}

void DrawExitScreen(SetupContext& ctx) {
  Screen& screen = ctx.console.screen();
  screen.SetColour(8, 0);
  std::string band;
  while (band.size() < Screen::kCols) band += "Charmwright ";
  // Whole copies can overshoot the row, so the last one is cut: for 80 columns, seven copies make
  // 84 characters and four are dropped.
  band.resize(Screen::kCols);
  for (int row = 1; row <= 24; ++row) WriteAt(screen, row, 1, band);

  screen.SetColour(9, 1);
  DrawFrame(screen);

  screen.SetColour(1, 0);
  const std::string panel(kFrameRight - kFrameLeft - 1, kFullBlock);
  // Fills rows 8 to 18 between the side lines, so the frame drawn before it stays whole.
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row)
    WriteAt(screen, row, kFrameLeft + 1, panel);

  // The thanks come last, because the panel's blocks would overwrite them.
  screen.SetColour(11, 1);
  WriteAt(screen, 9, 26, "Thank you for using our Program");
  WriteAt(screen, 12, 30, "For support of this IGM");
  WriteAt(screen, 13, 26, "please read the README supplied");
  WriteAt(screen, 14, 35, "with this IGM");
}

void ShowExitScreen(SetupContext& ctx) {
  DrawExitScreen(ctx);
  // Steps of 7 from 125 stop at 237: 17 tones of 1.5 ticks, about 1.4 seconds.
  for (int hz = 125; hz <= 240; hz += 7) ctx.speaker.Tone(hz, 1.5 * kTimerTick);
  ctx.clock.Sleep(3);
  ctx.console.screen().SetColour(7, 0);
  ctx.console.screen().ClearAll();
}

}  // namespace cw
