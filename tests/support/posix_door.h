// The Linux seams of a door, made and wired as cwright1's main makes them, for tests that run
// on the real platform.
#pragma once

#include "platform/posix/posix_caller_line.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_reporter.h"

namespace cw::test {

struct PosixDoor {
  PosixDoor() { reporter.KeepOff(line); }
  // Hands back what the door had, as its main does at the end.
  void Restore() {
    line.Flush();
    console.Restore();
    line.RestoreSettings();
  }

  PosixFileSystem files;
  PosixReporter reporter{ReportPlaces{"cwright1", true}};
  PosixCallerLine line{&reporter};
  PosixConsole console{PosixProgram::kDoor, &line, &reporter};
  PosixClock clock{&console, &line};
};

}  // namespace cw::test
