#include "platform/console_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace cw {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells between two changed ones that are sent rather than moved over.
constexpr int kShortGap = 4;

std::string MoveTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

}  // namespace

std::string AnsiAttribute(int fg, int bg) {
  std::string sgr = "\x1b[0";
  if (fg & 16) sgr += ";5";
  const int colour = fg & 15;
  sgr +=
      ";" + std::to_string(colour >= 8 ? 90 + kAnsiColour[colour - 8] : 30 + kAnsiColour[colour]);
  sgr += ";" + std::to_string(40 + kAnsiColour[bg & 7]) + "m";
  return sgr;
}

std::string ConsoleRenderer::SmallScreenNotice(ConsoleSize size) {
  std::string notice = "This screen is " + std::to_string(size.cols) + "x" +
                       std::to_string(size.rows) + "; it needs 80x25 to show everything.";
  // Short of the last column, so that writing the bottom row never scrolls the terminal.
  const size_t room = size.cols > 1 ? static_cast<size_t>(size.cols - 1) : 0;
  if (notice.size() > room) notice.resize(room);
  return notice;
}

std::string ConsoleRenderer::Frame(const Screen& screen, ConsoleSize size) {
  std::string out;
  const bool full = drawn_ == nullptr || size != drawnSize_;
  if (!full && screen.Version() == drawnVersion_ && screen.CursorVisible() == cursorVisible_ &&
      screen.CursorStartLine() == cursorStart_) {
    return out;
  }
  const bool small = size.rows < Screen::kRows || size.cols < Screen::kCols;
  const int rows = small ? std::max(size.rows - 1, 0) : Screen::kRows;
  const int cols = std::min(std::max(size.cols, 0), Screen::kCols);
  if (full) {
    drawn_ = std::make_unique<Grid>();
    drawnSize_ = size;
    out += "\x1b[0m\x1b[H\x1b[2J";
    if (small && size.rows > 0) {
      out += MoveTo(size.rows, 1) + AnsiAttribute(15, 4) + SmallScreenNotice(size) + "\x1b[0m";
    }
  }
  // Hide the cursor while cells are drawn, so it does not flicker across the screen.
  out += "\x1b[?25l";
  int atRow = -1, atCol = -1;  // where the terminal's cursor is after the last cell sent
  int attrFg = -1, attrBg = -1;
  auto send = [&](const Cell& cell) {
    if (cell.fg != attrFg || cell.bg != attrBg) {
      out += AnsiAttribute(cell.fg, cell.bg);
      attrFg = cell.fg;
      attrBg = cell.bg;
    }
    out += Utf8ForCp437(cell.ch);
  };
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const Cell& cell = screen.At(r, c);
      Cell& shown = (*drawn_)[r - 1][c - 1];
      if (!full && cell == shown) continue;
      if (r == atRow && c > atCol && c - atCol <= kShortGap) {
        // A few unchanged cells cost less sent again than a cursor move.
        for (int g = atCol; g < c; ++g) send(screen.At(r, g));
      } else if (r != atRow || c != atCol) {
        out += MoveTo(r, c);
      }
      send(cell);
      shown = cell;
      atRow = r;
      atCol = c + 1;  // past the last column the next cell always moves explicitly
    }
  }
  out += "\x1b[0m";
  // A cursor outside what the terminal shows stays hidden.
  const bool cursorInside = screen.CursorRow() <= rows && screen.CursorCol() <= cols;
  if (cursorInside) out += MoveTo(screen.CursorRow(), screen.CursorCol());
  if (screen.CursorStartLine() != cursorStart_) {
    // A start line high in the cell is the usual underline cursor, a low one a block.
    out += screen.CursorStartLine() <= 3 ? "\x1b[2 q" : "\x1b[4 q";
  }
  if (cursorInside && screen.CursorVisible()) out += "\x1b[?25h";
  drawnVersion_ = screen.Version();
  cursorVisible_ = screen.CursorVisible();
  cursorStart_ = screen.CursorStartLine();
  return out;
}

std::string ConsoleRenderer::Restore() {
  return "\x1b[0m\x1b[0 q\x1b[?25h" + MoveTo(Screen::kRows, 1) + "\r\n";
}

}  // namespace cw
