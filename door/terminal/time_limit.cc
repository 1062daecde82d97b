#include "door/terminal/time_limit.h"

#include <algorithm>

#include "door/terminal/port.h"
#include "door/terminal/send_text.h"
#include "door/terminal/time_of_day.h"
#include "platform/basic_text.h"

namespace cw {

void SetEndTime(Terminal& t, int32_t minutesLeft) {
  TerminalState& s = t.state;
  s.EndTime = static_cast<int32_t>(RoundHalfEven(TimeOfDay(t) + 60.0 * (minutesLeft - 1)));
  s.EndTimeSet = true;
}

int32_t MinutesLeft(Terminal& t) {
  const int32_t left = t.state.EndTime - TimeOfDay(t);
  return left / 60 - (left % 60 < 0 ? 1 : 0);  // rounded down, also below 0
}

std::string MinutesLeftText(Terminal& t) {
  return SignedNumberText(MinutesLeft(t));
}

double SecondsToNextWake(Terminal& t) {
  TerminalState& s = t.state;
  const int32_t now = TimeOfDay(t);
  // TimeOfDay counts whole seconds, so the minutes left drop at the first second past each
  // minute boundary, and the deadline passes in the second after it.
  const int32_t minutes = MinutesLeft(t);
  const int32_t nextMinute = s.EndTime - 60 * minutes + 1;
  const int32_t due = std::max(std::min(nextMinute, s.InputDeadline + 1), now + 1);
  return std::max(0.0, due - TimeOfDayExact(t));
}

void TimeWarning(Terminal& t) {
  TerminalState& s = t.state;
  if (!s.EndTimeSet || TimeOfDay(t) <= s.EndTime - 180) return;
  const int32_t minutes = MinutesLeft(t);
  if (minutes == s.WarnedMinutes) return;
  const std::string warning = "** You have" + SignedNumberText(minutes) + " minutes remaining! **";
  t.console.screen().WriteLine(warning);
  s.WarnedMinutes = static_cast<int16_t>(minutes);
  if (Remote(t)) {
    WaitClearToSend(t);
    SendToPort(t, warning + "\n");
    WaitClearToSend(t);
    SendToPort(t, "\a");
  }
  // CurrentText still holds the interrupted output: it is written again as a whole line.
  SendText(t);
}

void CheckTimeLimit(Terminal& t) {
  TerminalState& s = t.state;
  if (!s.EndTimeSet || TimeOfDay(t) <= s.EndTime) return;
  ColorBrightRed(t);
  t.console.screen().WriteLine("TIME LIMIT EXCEEDED!");
  SendToPort(t, "TIME LIMIT EXCEEDED!\r");
  EndKeepingModemLines(t, ExitRow::kTimeLimit);
}

}  // namespace cw
