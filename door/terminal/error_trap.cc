#include "door/terminal/error_trap.h"

#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/send_text.h"
#include "platform/basic_text.h"
#include "platform/report_text.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

void SendLine(Terminal& t, const std::string& text) {
  t.state.CurrentText = text;
  SendText(t);
}

}  // namespace

std::string ErrorMessage(int number) {
  // Looked for in this order, as the classic program does.
  switch (number) {
    case kDeviceIoError:
      return "Comm Port I/O Error";
    case kBadFileName:
      return "Bad file name specified";
    case kFileNotFound:
      return "File not found";
    case kPermissionDenied:
      return "Permission denied, write protect error";
    case kPathNotFound:
      return "Requested Path not Found";
    default:
      return "";
  }
}

std::string ErrorLogLine(Terminal& t, int number) {
  const LocalTime now = t.clock.Now();
  return t.state.ProductName + " ERROR" + " " + NumberText(number) + " " + "at line" + " " +
         NumberText(t.state.ErrorLine) + " " + "on " + DateText(now) + " at " + TimeText(now);
}

void ErrorTrap(Terminal& t, int number) {
  t.state.InErrorTrap = 1;
  // A further failure while the trap reports (the line itself failing, say) skips the rest
  // of the messages; the trap still logs and ends as it would. A lost carrier ends the
  // program at once, as everywhere.
  try {
    if (const std::string message = ErrorMessage(number); !message.empty()) SendLine(t, message);
    SendLine(t, "Failure , notify Sysop or Programmer");
  } catch (const RuntimeError&) {
  }
  try {
    t.files.AppendFile(kErrorLogName, ErrorLogLine(t, number) + "\r\n");
    t.state.ErrorLogged = true;
  } catch (const RuntimeError& e) {
    // A log that cannot be written gets no second attempt; the report says why.
    t.state.ErrorLogFailure = FailureText(e);
  }
  try {
    SendLine(t, "");
    t.state.CurrentText = "Returning to BBS ";
    ColorWhite(t);
    SendText(t);
  } catch (const RuntimeError&) {
  }
  EndKeepingModemLines(t, ExitRow::kRunTimeError, number);
}

}  // namespace cw
