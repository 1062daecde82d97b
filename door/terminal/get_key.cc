#include "door/terminal/get_key.h"

#include <algorithm>

#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/send_text.h"
#include "door/terminal/status_line.h"
#include "door/terminal/time_limit.h"
#include "door/terminal/time_of_day.h"
#include "platform/basic_text.h"

namespace cw {

namespace {

// The next key: queued type-ahead first, then the local keyboard, then the caller.
// "" when nothing is waiting.
std::string TakeKey(Terminal& t) {
  TerminalState& s = t.state;
  if (!s.TypeAhead.empty()) {
    std::string key = s.TypeAhead.substr(0, 1);
    s.TypeAhead.erase(0, 1);
    return key;
  }
  CheckCarrier(t);
  std::string key = t.console.ReadKey();
  if (key.empty() && Remote(t) && t.line.ByteWaiting()) {
    key = std::string(1, static_cast<char>(t.line.ReadByte()));
  }
  // Most terminal programs send DEL for the Backspace key.
  if (key == "\x7f") key = "\b";
  return key;
}

// Keeps at most kMostTypedAhead answers queued: the rest of a line beyond them is dropped,
// so that one line of semicolons cannot make the door answer thousands of prompts.
void BoundTypeAhead(std::string& typeAhead) {
  size_t answers = 0;
  for (size_t at = 0; at < typeAhead.size(); ++at) {
    if (typeAhead[at] == '\r' && ++answers == kMostTypedAhead) {
      typeAhead.resize(at + 1);
      return;
    }
  }
}

// Blocks until a key or a caller byte may be there, or until the next moment the loop has
// something to do: the minutes shown change, or the inactivity deadline passes.
void WaitForSomething(Terminal& t) {
  t.clock.Wait(kForKey | (Remote(t) ? kForLineInput : 0u), SecondsToNextWake(t));
}

void EndLine(Terminal& t) {
  t.state.StayOnLine = 0;
  t.state.CurrentText.clear();
  SendText(t);
}

}  // namespace

void GetKey(Terminal& t) {
  TerminalState& s = t.state;
  s.StayOnLine = 1;
  SendText(t);
  s.InputLine.clear();
  s.InputDeadline = TimeOfDay(t) + 60 * kInactivityMinutes;
  for (;;) {
    if (TimeOfDay(t) > s.InputDeadline) {
      s.CurrentText =
          "No input in " + NumberText(kInactivityMinutes) + " minutes!  Returning to BBS.";
      SendText(t);
      CloseCallerLine(t);
      RaiseDtr(t);
      throw ProgramEnd{ExitRow::kInactivity};
    }
    UpdateStatusLine(t);
    const std::string key = TakeKey(t);
    if (key.empty()) {
      WaitForSomething(t);
      continue;
    }
    if (key == "\r") {
      EndLine(t);
      break;
    }
    if (key == "\b" || key == "\a") {
      if (s.InputLine.empty()) continue;
      s.InputLine.pop_back();
      EraseLastChar(t);
      if (Remote(t)) {
        WaitClearToSend(t);
        SendToPort(t, "\b \b");
      }
      continue;
    }
    if (key < " ") continue;  // other control bytes and extended keys
    if (s.InputLine.size() >= kLongestInputLine && key != " ") continue;
    t.console.screen().Write(key);
    if (Remote(t)) {
      WaitClearToSend(t);
      SendToPort(t, key);
    }
    if (s.InputLine.size() > 70 && key == " ") {
      EndLine(t);  // a blank after 70 characters ends the line; it is echoed, not kept
      break;
    }
    s.InputLine += key;
    s.CurrentText = key;
    s.StayOnLine = 1;
    CheckCarrier(t);
  }
  const size_t semicolon = s.InputLine.find(';');
  if (semicolon != std::string::npos) {
    s.TypeAhead += s.InputLine.substr(semicolon + 1);
    s.InputLine.resize(semicolon);
    std::replace(s.TypeAhead.begin(), s.TypeAhead.end(), ';', '\r');
    s.TypeAhead += '\r';
    BoundTypeAhead(s.TypeAhead);
  }
  s.StayOnLine = 0;
  s.CurrentText.clear();
}

void PressEnter(Terminal& t) {
  t.state.CurrentText = "Press [";
  ColorWhite(t);
  t.state.CurrentText = "ENTER";
  ColorBrightGreen(t);
  t.state.CurrentText = "] to continue...";
  ColorWhite(t);
  GetKey(t);
}

void MorePrompt(Terminal& t) {
  t.state.CurrentText = "<More>";
  ColorWhite(t);
  GetKey(t);
}

void EraseLastChar(Terminal& t) {
  Screen& screen = t.console.screen();
  int row = screen.CursorRow();
  int col = screen.CursorCol();
  if (screen.WrapPending()) {
    ++col;  // the last character stands in column 80 itself
  }
  if (col > 1) {
    --col;
  } else if (row > screen.WindowTop()) {
    --row;
    col = Screen::kCols;
  } else {
    return;  // nothing to the left inside the window
  }
  screen.Locate(row, col);
  screen.Write(" ");
  screen.Locate(row, col);
}

}  // namespace cw
