#include "door/terminal/status_line.h"

#include "door/terminal/send_text.h"
#include "door/terminal/time_limit.h"
#include "platform/basic_text.h"

namespace cw {

namespace {

constexpr int kTimeColumn = 67;

// Where a time display starts: column 67, or as far left as it takes to end at the screen's
// edge (ten thousand minutes and more), so that writing it never scrolls the screen.
int TimeColumn(const std::string& display) {
  const int fits = Screen::kCols + 1 - static_cast<int>(display.size());
  return fits < kTimeColumn ? fits : kTimeColumn;
}

}  // namespace

int CentreColumn(size_t length) {
  const int column = (79 - static_cast<int>(length)) / 2;
  return column < 1 ? 1 : column;  // a text too long to centre starts at the edge
}

void DrawFrame(Terminal& t) {
  TerminalState& s = t.state;
  Screen& screen = t.console.screen();
  screen.SetWindow(1, Screen::kRows);
  screen.ClearAll();

  screen.Locate(24, 1);
  screen.SetCursorVisible(false);
  screen.SetColour(1, 3);
  screen.Write(std::string(Screen::kCols, ' '));
  s.ShownMinutes = MinutesLeftText(t);
  const std::string level = "Level " + NumberText(s.PlayerLevel);
  screen.SetColour(4, 3);
  screen.Locate(24, CentreColumn(level.size()));
  screen.Write(level);
  screen.SetColour(1, 3);
  screen.Locate(24, 1);
  screen.WriteLine(s.PlayerName);

  screen.Locate(25, 1);
  screen.SetColour(1, 3);
  s.CurrentText = std::string(Screen::kCols, ' ');  // left here for the yellow call below
  screen.Write(s.CurrentText);
  screen.SetColour(1, 3);
  screen.Locate(25, CentreColumn(s.ProgramTitle.size()));
  screen.Write(s.ProgramTitle);
  screen.SetColour(8, 3);
  screen.Locate(25, 1);
  screen.Write(Trim(s.UserFirstName) + " " + Trim(s.UserLastName));
  const std::string display = "Time Left" + s.ShownMinutes;
  screen.Locate(25, TimeColumn(display));
  screen.Write(display);
  screen.SetColour(0, 3);

  screen.SetWindow(1, 23);
  ColorYellow(t);  // the 80 blanks: locally in the window, and to the caller
  SendText(t);
  screen.Locate(1, 1);
  screen.SetCursorVisible(true);
}

void UpdateStatusLine(Terminal& t) {
  TerminalState& s = t.state;
  const std::string minutes = MinutesLeftText(t);
  if (minutes == s.ShownMinutes) return;
  Screen& screen = t.console.screen();
  const Screen::CursorPlace cursor = screen.SaveCursor();
  screen.SetWindow(1, 24);
  screen.SetCursorVisible(false);
  screen.SetColour(8, 3);
  const std::string old = "Time Left" + s.ShownMinutes;
  screen.Locate(25, TimeColumn(old));
  screen.Write(std::string(old.size(), ' '));
  const std::string display = "Time Left" + minutes;
  screen.Locate(25, TimeColumn(display));
  screen.Write(display);
  screen.SetWindow(1, 23);
  screen.RestoreCursor(cursor);
  screen.SetCursorVisible(true);
  s.ShownMinutes = minutes;
  // Local text after an update, such as the echo of typed keys, shows in yellow.
  screen.SetColour(14, 0);
}

}  // namespace cw
