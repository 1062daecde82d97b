#include "door/terminal/port.h"

#include "door/terminal/send_text.h"
#include "door/terminal/time_of_day.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"
#include "platform/uart.h"

namespace cw {

void SetUpPort(Terminal& t, const PortSettings& settings) {
  TerminalState& s = t.state;
  s.LocalNode = 0;
  s.ComPortName = "COM" + NumberText(settings.comPort) + ":";
  if (s.ComPortName == "COM0:") {
    s.LocalNode = 1;
    s.LocalMode = 1;
  } else {
    const UartPorts uart = UartForComPort(settings.comPort);
    s.ModemControlPort = uart.modemControl;
    s.ModemStatusPort = uart.modemStatus;
    const int32_t speed = settings.lockedBaudRate > 0 ? settings.lockedBaudRate : settings.baudRate;
    s.PortSpeed = NumberText(speed);
    s.PortDevice = s.ComPortName + s.PortSpeed + ",N,8,1,CS,DS,CD,DT";
    // A door started as "LOCAL" has no caller: it leaves the drop file's port alone.
    if (s.LocalMode == 0) {
      try {
        t.platform.OpenLine(settings.comPort, speed);
      } catch (const RuntimeError& e) {
        // Name the port both ways: as the door knows it and as this machine does.
        throw RuntimeError(e.number(),
                           s.PortDevice + " on " + t.platform.LineDeviceName(settings.comPort), "",
                           e.reason());
      }
      s.PortOpened = true;
    }
  }
  if (!settings.ansiEnabled) LoadPlainColours(t);
  if (settings.ansiEnabled || settings.ansiRequested) LoadAnsiColours(t);
}

void CheckCarrier(Terminal& t) {
  TerminalState& s = t.state;
  if (s.LocalMode == 1 || !s.PortOpened) return;
  if (t.platform.PortIn(s.ModemStatusPort) >= kStatusDcd) return;
  CarrierLost(t);
}

void CarrierLost(Terminal& t) {
  Screen& screen = t.platform.screen();
  screen.SetWindow(1, Screen::kRows);
  screen.ClearAll();
  for (int i = 0; i < 4; ++i) screen.NewLine();
  screen.SetColour(12, 0);
  screen.Locate(screen.CursorRow(), 25);
  screen.WriteLine("Carrier Dropped - Returning to ");
  CloseCallerLine(t);
  RaiseDtr(t);
  t.platform.Sleep(1);
  throw ProgramEnd{ExitRow::kCarrierLost};
}

void WaitClearToSend(Terminal& t) {
  TerminalState& s = t.state;
  if (s.LocalMode == 1 || s.InErrorTrap == 1 || !s.PortOpened) return;
  // Held down as long as output makes no progress, CTS means a caller who is gone.
  const double deadline = TimeOfDayExact(t) + kOutputDeadlineSeconds;
  for (;;) {
    const uint8_t status = t.platform.PortIn(s.ModemStatusPort);
    if (status & kStatusCts) return;
    if (status < kStatusDcd) CheckCarrier(t);  // the caller hung up during the wait
    const double left = deadline - TimeOfDayExact(t);
    if (left <= 0) CarrierLost(t);
    t.platform.WaitModemChange(left);
  }
}

void RaiseDtr(Terminal& t) {
  TerminalState& s = t.state;
  if (!s.PortOpened) return;
  t.platform.PortOut(s.ModemControlPort,
                     static_cast<uint8_t>(t.platform.PortIn(s.ModemControlPort) | kControlDtr));
}

void CloseCallerLine(Terminal& t) {
  t.platform.CloseLine();
}

void EndKeepingModemLines(Terminal& t, ExitRow row, int errorNumber) {
  TerminalState& s = t.state;
  if (s.PortOpened) {
    const auto value = static_cast<uint8_t>(t.platform.PortIn(s.ModemControlPort) | kControlDtr);
    CloseCallerLine(t);
    t.platform.PortOut(s.ModemControlPort, value);
  }
  throw ProgramEnd{row, errorNumber};
}

}  // namespace cw
