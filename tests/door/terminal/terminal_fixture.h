// A terminal on the scripted platform: a caller on COM1 (or local mode), the clock at noon,
// and helpers to run an operation to the end of the program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/terminal.h"
#include "door/terminal/time_of_day.h"
#include "platform/scripted/scripted_platform.h"

namespace cw::test {

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() { platform.SetTime(LocalTime{2026, 12, 22, 12, 0, 0}); }

  // A caller on COM1 at 2400 bps, with or without ANSI.
  void ConnectCaller(bool ansi = true) { SetUpPort(t, PortSettings{1, 2400, 0, ansi, false}); }
  void LocalOnly() { SetUpPort(t, PortSettings{0, 0, 0, true, false}); }

  // EndTime that many seconds from now.
  void TimeLeft(int seconds) {
    t.state.EndTime = TimeOfDay(t) + seconds;
    t.state.EndTimeSet = true;
  }

  // Runs `operation`, which must end the program; returns how it ended.
  std::optional<ProgramEnd> RunToEnd(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const ProgramEnd& end) {
      return end;
    }
    ADD_FAILURE() << "the program did not end";
    return std::nullopt;
  }

  std::string Row(int row) { return platform.screen().RowText(row); }
  std::string RowStart(int row, size_t length) { return Row(row).substr(0, length); }

  ScriptedPlatform platform;
  Terminal t{platform.clock(), platform.console(), platform.line(), platform.files(), {}};
};

// The ANSI sequence of a colour, as sent to the caller.
inline std::string Ansi(const char* parameters) {
  return std::string("\x1b[") + parameters + "m";
}

}  // namespace cw::test
