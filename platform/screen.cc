#include "platform/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/runtime_error.h"

namespace cw {

namespace {
void Require(bool ok) {
  if (!ok) throw RuntimeError(kIllegalFunctionCall, "screen");
}

// Cells are stored as whole two-byte values: copying a Cell member by member, as its bit
// fields make the compiler do, took a pass over the cells for each field, and clearing the
// screen was half of what a visit's code did.
void Fill(Cell* first, size_t count, Cell value) {
  uint16_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  auto* out = reinterpret_cast<unsigned char*>(first);
  for (size_t i = 0; i < count; ++i) std::memcpy(out + i * sizeof bits, &bits, sizeof bits);
}
}  // namespace

Screen::Screen() {
  Fill(cells_[0].data(), kRows * kCols, Cell{' ', 7, 0});
}

Cell Screen::Blank() const {
  return Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
}

void Screen::SetColour(int fg, int bg) {
  Require(fg >= 0 && fg <= 31 && bg >= 0 && bg <= 7);
  fg_ = fg;
  bg_ = bg;
}

void Screen::Locate(int row, int col) {
  Require(row >= 1 && row <= kRows && col >= 1 && col <= kCols);
  row_ = row;
  col_ = col;
  pendingWrap_ = false;
  Changed();
}

void Screen::RestoreCursor(const CursorPlace& place) {
  Locate(place.row, place.col);
  pendingWrap_ = place.wrapPending;
}

void Screen::SetCursorShape(int startLine, int endLine) {
  Require(startLine >= 0 && startLine <= 31 && endLine >= 0 && endLine <= 31);
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
  Changed();
}

void Screen::SetWindow(int top, int bottom) {
  Require(top >= 1 && bottom <= kRows && top <= bottom);
  top_ = top;
  bottom_ = bottom;
  Locate(top_, 1);
}

void Screen::ClearWindow() {
  Fill(cells_[top_ - 1].data(), static_cast<size_t>(bottom_ - top_ + 1) * kCols, Blank());
  Locate(top_, 1);
}

void Screen::ClearAll() {
  Fill(cells_[0].data(), kRows * kCols, Blank());
  Locate(top_, 1);
}

void Screen::Write(std::string_view text) {
  // A row's share of the text at a time: its characters go in as the cells' first bytes,
  // the colour as the second, which stays the same for the whole text.
  const Cell coloured = Blank();
  const unsigned char colour = reinterpret_cast<const unsigned char*>(&coloured)[1];
  static_assert(offsetof(Cell, ch) == 0);
  for (size_t done = 0; done < text.size();) {
    if (pendingWrap_) {
      pendingWrap_ = false;
      AdvanceRow();
    }
    const size_t count = std::min(static_cast<size_t>(kCols - col_ + 1), text.size() - done);
    auto* out = reinterpret_cast<unsigned char*>(&cells_[row_ - 1][col_ - 1]);
    for (size_t i = 0; i < count; ++i) {
      out[2 * i] = static_cast<unsigned char>(text[done + i]);
      out[2 * i + 1] = colour;
    }
    done += count;
    // After column 80 the cursor waits at the end of the row.
    const int last = col_ + static_cast<int>(count) - 1;
    pendingWrap_ = last == kCols;
    col_ = pendingWrap_ ? kCols : last + 1;
  }
  Changed();
}

void Screen::NewLine() {
  pendingWrap_ = false;
  AdvanceRow();
  Changed();
}

// Column 1 of the next row. Inside the window its last row scrolls the window; a row below
// the window (the status rows) simply goes down until the screen's last row.
void Screen::AdvanceRow() {
  col_ = 1;
  if (row_ == bottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void Screen::ScrollWindow() {
  if (bottom_ > top_) {
    std::memmove(cells_[top_ - 1].data(), cells_[top_].data(),
                 static_cast<size_t>(bottom_ - top_) * sizeof(cells_[0]));
  }
  Fill(cells_[bottom_ - 1].data(), kCols, Blank());
}

const Cell& Screen::At(int row, int col) const {
  Require(row >= 1 && row <= kRows && col >= 1 && col <= kCols);
  return cells_[row - 1][col - 1];
}

std::string Screen::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= kCols; ++c) text += static_cast<char>(At(row, c).ch);
  return text;
}

}  // namespace cw
