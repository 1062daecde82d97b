// The clock on Linux: the local wall clock, and the one wait, which blocks in poll() on the
// local keyboard and the caller's line (or in the serial driver's wait for a modem change)
// until something happens or the deadline comes. Before it blocks, what the program wrote
// goes out: the caller's line is flushed and the local screen drawn.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/posix/local_zone.h"

namespace cw {

class PosixCallerLine;
class PosixConsole;

class PosixClock : public Clock {
 public:
  // The console and the line the program has, either may be missing (the installer has no
  // line).
  PosixClock(PosixConsole* console, PosixCallerLine* line) : console_(console), line_(line) {}

  LocalTime Now() override;
  Wake Wait(unsigned events, std::optional<double> timeout) override;

 private:
  // Blocks for `seconds` of nothing (a pause).
  void Pause(double seconds);
  Wake WaitForInput(unsigned events, std::optional<double> timeout);

  PosixConsole* console_;
  PosixCallerLine* line_;
  // The local time of the second Now() last worked out (none yet: every second, the one
  // before 1970 included, is a count the clock may read).
  std::optional<int64_t> nowSecond_;
  LocalZone zone_;
  bool zoneLoaded_ = false;
  LocalTime nowLocal_;
};

}  // namespace cw
