#include "door/terminal/port.h"

#include "door/terminal/send_text.h"
#include "door/terminal/time_of_day.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// The 8250-family registers of COM1-COM4 (base + 4 modem control, base + 6 modem status):
// they name the port, as on the PC; the lines themselves are reached through the platform.
struct UartPorts {
  uint16_t modemControl = 0;
  uint16_t modemStatus = 0;
};

constexpr UartPorts UartForComPort(int comPort) {
  switch (comPort) {
    case 1:
      return {0x3FC, 0x3FE};
    case 2:
      return {0x2FC, 0x2FE};
    case 3:
      return {0x3EC, 0x3EE};
    case 4:
      return {0x2EC, 0x2EE};
    default:
      return {};
  }
}

}  // namespace

void SetUpPort(Terminal& t, const PortSettings& settings) {
  TerminalState& s = t.state;
  s.LocalNode = 0;
  s.ComPortName = "COM" + NumberText(settings.comPort) + ":";
  if (settings.comPort == kLocalPort) {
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
        t.line.Open(settings.comPort, speed);
      } catch (const RuntimeError& e) {
        // Name the port both ways: as the door knows it and as this machine does.
        throw RuntimeError(e.number(), s.PortDevice + " on " + t.line.DeviceName(settings.comPort),
                           "", e.reason());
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
  if (t.line.Carrier()) return;
  CarrierLost(t);
}

void CarrierLost(Terminal& t) {
  Screen& screen = t.console.screen();
  screen.SetWindow(1, Screen::kRows);
  screen.ClearAll();
  for (int i = 0; i < 4; ++i) screen.NewLine();
  screen.SetColour(12, 0);
  screen.Locate(screen.CursorRow(), 25);
  screen.WriteLine("Carrier Dropped - Returning to ");
  CloseCallerLine(t);
  RaiseDtr(t);
  t.clock.Sleep(1);
  throw ProgramEnd{ExitRow::kCarrierLost};
}

void WaitClearToSend(Terminal& t) {
  TerminalState& s = t.state;
  if (s.LocalMode == 1 || s.InErrorTrap == 1 || !s.PortOpened) return;
  // The usual case, asked before the clock: this runs before every piece of text sent.
  if (t.line.ClearToSend()) return;
  // Held down as long as output makes no progress, CTS means a caller who is gone.
  const double deadline = TimeOfDayExact(t) + kOutputDeadlineSeconds;
  for (;;) {
    if (t.line.ClearToSend()) return;
    CheckCarrier(t);  // the caller hung up during the wait
    const double left = deadline - TimeOfDayExact(t);
    if (left <= 0) CarrierLost(t);
    t.clock.Wait(kForModemChange, left);
  }
}

void RaiseDtr(Terminal& t) {
  TerminalState& s = t.state;
  if (!s.PortOpened) return;
  ModemControl lines = t.line.ReadModemControl();
  lines.terminalReady = true;
  t.line.WriteModemControl(lines);
}

void CloseCallerLine(Terminal& t) {
  t.line.Close();
}

void EndKeepingModemLines(Terminal& t, ExitRow row, int errorNumber) {
  TerminalState& s = t.state;
  if (s.PortOpened) {
    ModemControl lines = t.line.ReadModemControl();
    lines.terminalReady = true;
    CloseCallerLine(t);
    t.line.WriteModemControl(lines);
  }
  throw ProgramEnd{row, errorNumber};
}

}  // namespace cw
