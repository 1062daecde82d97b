// The terminal layer on the real Linux platform, with a pseudo-terminal as COM1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "door/terminal/port.h"
#include "door/terminal/program_end.h"
#include "door/terminal/send_text.h"
#include "tests/support/posix_door.h"
#include "tests/support/pty.h"

namespace cw {
namespace {

std::string ReadAvailable(int fd) {
  std::string out;
  char buffer[512];
  for (int idle = 0; idle < 20;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      idle = 0;
    } else {
      ++idle;
      ::usleep(5000);
    }
  }
  return out;
}

TEST(RealLine, TheCallerReceivesTheExactBytesAndAHangUpEndsTheNextOutput) {
  test::Pty pty;
  ::setenv("CHARMWRIGHT_COM1", pty.slavePath().c_str(), 1);
  test::PosixDoor door;
  Terminal t{door.clock, door.console, door.line, door.files, {}};
  SetUpPort(t, PortSettings{1, 2400, 0, true, false});
  t.state.CurrentText = "Charmwright,";
  ColorBrightGreen(t);
  SendText(t);
  ClearScreen(t);
  // The door's output goes out together once it waits for the caller.
  EXPECT_EQ(door.clock.Wait(kForKey | kForLineInput, 0.01), Wake::kTimeout);
  EXPECT_EQ(ReadAvailable(pty.master()), "\x1b[1;32;40mCharmwright,\r\n\f\r\n");

  pty.CloseMaster();  // the caller hangs up
  pty.CloseSlave();
  t.state.CurrentText = "anyone there?";
  try {
    SendText(t);
    ADD_FAILURE() << "the hang-up was not noticed";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.row, ExitRow::kCarrierLost);
  }
  EXPECT_EQ(door.console.screen().RowText(5).substr(24, 31), "Carrier Dropped - Returning to ");
  ::unsetenv("CHARMWRIGHT_COM1");
}

}  // namespace
}  // namespace cw
