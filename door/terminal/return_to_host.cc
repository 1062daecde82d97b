#include "door/terminal/return_to_host.h"

#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/send_text.h"

namespace cw {

void ReturnToHost(Terminal& t) {
  SendText(t);
  ClearScreen(t);
  t.state.CurrentText = "                      Entering the 'Other Places' Square ";
  ColorBrightBlue(t);
  SendText(t);
  t.clock.Sleep(2);
  t.console.screen().SetWindow(1, Screen::kRows);
  ClearScreen(t);  // this also erases the status bar
  RaiseDtr(t);
  // Ending the program closes the line; DTR stays raised.
  throw ProgramEnd{ExitRow::kNormalReturn};
}

}  // namespace cw
