// Draws the screen model on an ANSI terminal in UTF-8, sending only the cells that changed
// since the last frame (each frame built in one buffer, written once). Every cell goes out
// as a glyph: no byte of the screen's content is ever sent as a control code.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/screen.h"

namespace cw {

// The size of the terminal the screen is drawn on.
struct ConsoleSize {
  int rows = Screen::kRows;
  int cols = Screen::kCols;
  bool operator==(const ConsoleSize&) const = default;
};

class ConsoleRenderer {
 public:
  // The bytes that bring the terminal from the last frame to `screen`; empty when nothing
  // changed. The first frame (and the first after Invalidate or a change of size) clears and
  // draws everything. A terminal smaller than 80x25 shows the rows and columns that fit
  // above a one-line notice, on its last row, that the screen needs 80x25; nothing is
  // written past its edges, so nothing wraps or scrolls.
  std::string Frame(const Screen& screen, ConsoleSize size = {});
  // The notice a small terminal shows in place of the status bar, cut to its width.
  static std::string SmallScreenNotice(ConsoleSize size);
  // Forgets what the terminal shows, so that the next frame draws everything.
  void Invalidate() { drawn_.reset(); }
  // The bytes that hand the terminal back: colours reset, cursor shown in its usual shape,
  // on a fresh line below the screen.
  static std::string Restore();

 private:
  using Grid = std::array<std::array<Cell, Screen::kCols>, Screen::kRows>;
  // What the terminal shows, made by the first frame: a renderer that never draws (a door
  // whose console is not shown) keeps no copy of the screen.
  std::unique_ptr<Grid> drawn_;
  ConsoleSize drawnSize_;
  uint64_t drawnVersion_ = 0;
  bool cursorVisible_ = true;
  int cursorStart_ = -1;
};

// The SGR sequence for a PC colour: foreground 0-15 (plus 16 blinks), background 0-7.
std::string AnsiAttribute(int fg, int bg);

}  // namespace cw
