// The caller's serial port: choosing local mode or a line, opening it, the carrier and
// clear-to-send lines, and DTR, which every way out leaves raised so that the modem keeps
// the call for the host game.
#pragma once

#include <cstdint>

#include "door/terminal/program_end.h"
#include "door/terminal/terminal.h"

namespace cw {

// The drop file's port number for a caller at the local console: no line at all.
inline constexpr int16_t kLocalPort = 0;

// What the port set-up takes from the drop file.
struct PortSettings {
  int16_t comPort = 0;
  int32_t baudRate = 0;
  int32_t lockedBaudRate = 0;
  bool ansiEnabled = false;
  bool ansiRequested = false;
};

// Decides LocalNode and LocalMode, opens the line (not in local mode) and chooses the
// colour sequences. A line that cannot be opened is a RuntimeError (68, or 64).
void SetUpPort(Terminal& t, const PortSettings& settings);

// Returns only while the carrier is there (or in local mode); otherwise ends the program
// through CarrierLost.
void CheckCarrier(Terminal& t);

// The carrier-lost way out: shows the carrier-lost screen, closes the line with DTR raised
// and ends the program.
[[noreturn]] void CarrierLost(Terminal& t);

// Returns when the caller may be sent to: at once in local mode and inside the error trap.
// A caller who hangs up during the wait is noticed, and CTS held down for
// kOutputDeadlineSeconds is the caller gone: carrier loss.
void WaitClearToSend(Terminal& t);

// Raises DTR, keeping the other modem control lines as they are; nothing without a port.
void RaiseDtr(Terminal& t);

// The "close all files" of the ways out. Every other file of the door is opened and closed
// inside its own access, so the caller's line is the only one open at a way out. Its modem
// registers stay reachable, so DTR can still be written afterwards.
void CloseCallerLine(Terminal& t);

// The time-limit and run-time-error way out: the modem control lines are read and DTR set
// among them, the files closed, and the lines written back, so that whatever lines the serial
// driver had raised stay raised. Ends the program.
[[noreturn]] void EndKeepingModemLines(Terminal& t, ExitRow row, int errorNumber = 0);

}  // namespace cw
