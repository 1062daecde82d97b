// Draws the screen model on an ANSI terminal in UTF-8, sending only the cells that changed
// since the last frame (each frame built in one buffer, written once). Every cell goes out
// as a glyph: no byte of the screen's content is ever sent as a control code.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/screen.h"

namespace cw {

class ConsoleRenderer {
 public:
  // The bytes that bring the terminal from the last frame to `screen`; empty when nothing
  // changed. The first frame (and the first after Invalidate) clears and draws everything.
  std::string Frame(const Screen& screen);
  // Forgets what the terminal shows, so that the next frame draws everything.
  void Invalidate() { drawn_.reset(); }
  // The bytes that hand the terminal back: colours reset, cursor shown in its usual shape,
  // on a fresh line below the screen.
  static std::string Restore();

 private:
  using Grid = std::array<std::array<Cell, Screen::kCols>, Screen::kRows>;
  std::optional<Grid> drawn_;
  uint64_t drawnVersion_ = 0;
  bool cursorVisible_ = true;
  int cursorStart_ = -1;
};

// The SGR sequence for a PC colour: foreground 0-15 (plus 16 blinks), background 0-7.
std::string AnsiAttribute(int fg, int bg);

}  // namespace cw
