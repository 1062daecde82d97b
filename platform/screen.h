// The 80x25 PC text screen, held in memory: a character (code page 437) and a colour per
// cell, the cursor, and the text window of rows inside which output scrolls. Everything the
// programs do to the local screen is done here; renderers and tests read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// Two bytes, as on a PC's text screen: the 2,000 cells take 4,000 bytes. No member has a
// default, so that the screen's cells are set once, as whole values, and not first field by
// field; a fresh screen's cells are {' ', 7, 0}.
struct Cell {
  uint8_t ch;
  uint8_t fg : 5;  // 0-15, plus 16 for blinking
  uint8_t bg : 3;  // 0-7
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Colours and positions outside the screen are failure 5, as in the classic programs.
  void SetColour(int fg, int bg);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  // Rows and columns count from 1. Any row may be addressed, also outside the window.
  void Locate(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  // True while the cursor waits at the end of a full row (see Write).
  bool WrapPending() const { return pendingWrap_; }

  // The cursor's place, including a wrap still pending, to be put back later.
  struct CursorPlace {
    int row;
    int col;
    bool wrapPending;
  };
  CursorPlace SaveCursor() const { return {row_, col_, pendingWrap_}; }
  void RestoreCursor(const CursorPlace& place);

  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }
  // The cursor's start and end scan lines (0-31); start 1 gives a tall block.
  void SetCursorShape(int startLine, int endLine);
  int CursorStartLine() const { return cursorStart_; }
  int CursorEndLine() const { return cursorEnd_; }

  // Sets the text window to rows top..bottom and puts the cursor at its first row.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Blanks the window (or every row) in the current colour; the cursor goes to the
  // window's first row, column 1.
  void ClearWindow();
  void ClearAll();

  // Writes at the cursor in the current colour, every byte as its glyph. After column 80 the
  // cursor waits at the end of the row; the next character, or a line end, moves it on, so
  // that a full last row does not scroll the window.
  void Write(std::string_view text);
  // Moves to column 1 of the next row; at the window's last row the window scrolls up.
  void NewLine();
  void WriteLine(std::string_view text) {
    Write(text);
    NewLine();
  }

  const Cell& At(int row, int col) const;
  // The characters of a row, all 80 of them (for tests and tools).
  std::string RowText(int row) const;

  // Incremented on every change, so that a renderer can skip a frame that is unchanged.
  uint64_t Version() const { return version_; }

 private:
  void AdvanceRow();
  void ScrollWindow();
  void Changed() { ++version_; }
  // A space in the current colour.
  Cell Blank() const;

  std::array<std::array<Cell, kCols>, kRows> cells_;
  int row_ = 1;
  int col_ = 1;
  bool pendingWrap_ = false;
  int fg_ = 7;
  int bg_ = 0;
  int top_ = 1;
  int bottom_ = kRows;
  bool cursorVisible_ = true;
  int cursorStart_ = 6;
  int cursorEnd_ = 7;
  uint64_t version_ = 0;
};

}  // namespace cw
