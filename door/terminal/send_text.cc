#include "door/terminal/send_text.h"

#include <string>
#include <string_view>

#include "door/terminal/port.h"
#include "door/terminal/time_limit.h"

namespace cw {

namespace {

// The sequence is held in the entry rather than pointed to: a table without pointers needs
// no relocation when the program loads, so it stays in read-only pages shared by every door.
struct ColourEntry {
  int fg;
  char sequence[12];
};

// Local foreground (the background is always black) and the sequence sent with ANSI.
constexpr ColourEntry kColours[kColourCount] = {
    {17, "\x1b[5;34;40m"}, {1, "\x1b[0;34;40m"},  {2, "\x1b[0;32;40m"},  {3, "\x1b[0;36;40m"},
    {4, "\x1b[0;31;40m"},  {5, "\x1b[0;35;40m"},  {6, "\x1b[0;33;40m"},  {7, "\x1b[0;37;40m"},
    {9, "\x1b[1;34;40m"},  {10, "\x1b[1;32;40m"}, {11, "\x1b[1;36;40m"}, {12, "\x1b[1;31;40m"},
    {13, "\x1b[1;35;40m"}, {14, "\x1b[1;33;40m"}, {15, "\x1b[1;37;40m"}, {0, "\x1b[0;40;;40m"}};

void ColourOperation(Terminal& t, ColourIndex index) {
  TerminalState& s = t.state;
  t.console.screen().SetColour(kColours[index].fg, 0);
  LocalWrite(t, s.CurrentText);
  CheckCarrier(t);
  if (Remote(t)) {
    WaitClearToSend(t);
    SendToPort(t, s.ColourTable[index]);
    WaitClearToSend(t);
    SendToPort(t, s.CurrentText);
  }
  s.CurrentText.clear();
}

// What the caller is sent for a line: a line that is a lone form feed (a clear) goes as the
// ANSI home and clear to a terminal that would take the form feed as a line feed, while the
// colour sequences are on; every other line as it is.
std::string_view RemoteLine(Terminal& t, const std::string& text) {
  if (text != "\f" || t.state.ColourTable[kBlack].empty()) return text;
  if (!FormFeedIsLineFeed(t.line.TerminalType())) return text;
  return kAnsiClear;
}

}  // namespace

bool FormFeedIsLineFeed(std::string_view terminalType) {
  std::string name;
  for (const char c : terminalType) {
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const std::string_view family : {"xterm", "screen", "tmux", "rxvt", "putty", "linux"}) {
    if (name.starts_with(family)) return true;
  }
  return name == "vt100" || name == "vt102" || name == "vt220";
}

bool Remote(const Terminal& t) {
  return t.state.LocalMode == 0 && t.state.PortOpened;
}

void SendToPort(Terminal& t, std::string_view bytes) {
  if (Remote(t) && !bytes.empty()) t.line.Write(bytes);
}

void LocalWrite(Terminal& t, std::string_view text) {
  Screen& screen = t.console.screen();
  for (size_t start = 0; start <= text.size();) {
    const size_t formFeed = text.find('\f', start);
    screen.Write(text.substr(
        start, formFeed == std::string_view::npos ? std::string_view::npos : formFeed - start));
    if (formFeed == std::string_view::npos) break;
    screen.ClearWindow();
    start = formFeed + 1;
  }
}

void SendText(Terminal& t) {
  TerminalState& s = t.state;
  if (s.StayOnLine == 1) {
    s.StayOnLine = 0;
    LocalWrite(t, s.CurrentText);
    if (Remote(t)) {
      WaitClearToSend(t);
      SendToPort(t, s.CurrentText);
      CheckCarrier(t);
    }
  } else {
    LocalWrite(t, s.CurrentText);
    t.console.screen().NewLine();
    if (Remote(t)) {
      WaitClearToSend(t);
      SendToPort(t, std::string(RemoteLine(t, s.CurrentText)) + "\r");
      WaitClearToSend(t);
      SendToPort(t, "\n");
      CheckCarrier(t);
    }
  }
  // Both checks look at CurrentText while it still holds what was just written.
  CheckTimeLimit(t);
  TimeWarning(t);
  s.CurrentText.clear();
  s.StayOnLine = 0;
}

void ClearScreen(Terminal& t) {
  t.console.screen().ClearWindow();
  t.state.CurrentText = "\f";
  SendText(t);
}

void LoadAnsiColours(Terminal& t) {
  for (int i = 0; i < kColourCount; ++i) t.state.ColourTable[i] = kColours[i].sequence;
}

void LoadPlainColours(Terminal& t) {
  for (std::string& entry : t.state.ColourTable) entry.clear();
}

void ColorBlinkBlue(Terminal& t) {
  ColourOperation(t, kBlinkBlue);
}
void ColorBlue(Terminal& t) {
  ColourOperation(t, kBlue);
}
void ColorGreen(Terminal& t) {
  ColourOperation(t, kGreen);
}
void ColorCyan(Terminal& t) {
  ColourOperation(t, kCyan);
}
void ColorRed(Terminal& t) {
  ColourOperation(t, kRed);
}
void ColorMagenta(Terminal& t) {
  ColourOperation(t, kMagenta);
}
void ColorBrown(Terminal& t) {
  ColourOperation(t, kBrown);
}
void ColorGrey(Terminal& t) {
  ColourOperation(t, kGrey);
}
void ColorBrightBlue(Terminal& t) {
  ColourOperation(t, kBrightBlue);
}
void ColorBrightGreen(Terminal& t) {
  ColourOperation(t, kBrightGreen);
}
void ColorBrightCyan(Terminal& t) {
  ColourOperation(t, kBrightCyan);
}
void ColorBrightRed(Terminal& t) {
  ColourOperation(t, kBrightRed);
}
void ColorBrightMagenta(Terminal& t) {
  ColourOperation(t, kBrightMagenta);
}
void ColorYellow(Terminal& t) {
  ColourOperation(t, kYellow);
}
void ColorWhite(Terminal& t) {
  ColourOperation(t, kWhite);
}
void ColorBlack(Terminal& t) {
  ColourOperation(t, kBlack);
}

}  // namespace cw
