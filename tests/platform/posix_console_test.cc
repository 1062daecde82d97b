// The local screen drawn on a real terminal: standard output moved onto a pseudo-terminal
// for the length of a test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "tests/support/pty.h"

namespace cw {
namespace {

// Puts the slave of a pseudo-terminal in the place of descriptor 1, so that what a console writes
// to standard output can be read back from the master.
class ConsoleOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy keeps the runner's own output open; without it TearDown could not put it back and
    // later test reports would go to the pseudo-terminal.
    savedOut_ = ::dup(STDOUT_FILENO);
    ::dup2(console_.slave(), STDOUT_FILENO);
  }
  void TearDown() override {
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedOut_);
  }
  std::string Drawn() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Reading consumes, so each call returns only what was drawn since the last one. The loop ends
    // at the first read that gives nothing or fails, which needs a master that does not block when
    // empty.
    while ((n = ::read(console_.master(), buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  test::Pty console_;
  int savedOut_ = -1;
};

TEST_F(ConsoleOnPty, TheLastChangesAreDrawnWhenTheTerminalIsHandedBack) {
  {
    PosixConsole console(PosixProgram::kInstaller);
    PosixClock clock(&console, nullptr);
    ASSERT_TRUE(console.Shown());
    console.screen().Write("before the wait");
    clock.Sleep(0.001);  // a wait draws the screen
    EXPECT_NE(Drawn().find("before the wait"), std::string::npos);
    // No wait follows these two calls, so the text can reach the terminal only as the console is
    // restored or destroyed.
    console.screen().Locate(3, 1);
    console.screen().Write("after the last wait");
    console.Restore();
  }
  const std::string last = Drawn();
  EXPECT_NE(last.find("\x1b[3;1H\x1b[0;37;40mafter the last wait"), std::string::npos);
  // Then colours reset and the cursor shown again, on a line below the screen.
  EXPECT_NE(last.find("\x1b[0m\x1b[0 q\x1b[?25h\x1b[25;1H\r\n"), std::string::npos);
}

TEST_F(ConsoleOnPty, ADoorWhoseCallerIsOnStandardOutputNeverDrawsThere) {
  for (const char* value : {"stdio", "telnet:stdio"}) {
    ::setenv("CHARMWRIGHT_COM3", value, 1);
    {
      PosixConsole door(PosixProgram::kDoor);
      PosixClock clock(&door, nullptr);
      EXPECT_FALSE(door.Shown()) << value;
      door.screen().Write("the sysop's screen");
      clock.Sleep(0.001);
      door.Restore();
    }
    EXPECT_EQ(Drawn(), "") << value;
    // The installer is not a door: the variable does not concern it.
    PosixConsole installer(PosixProgram::kInstaller);
    EXPECT_TRUE(installer.Shown()) << value;
    installer.Restore();
    // Discards what the installer drew; left unread, it would fail the check for empty output with
    // the next value.
    Drawn();
  }
  ::unsetenv("CHARMWRIGHT_COM3");
}

void SetSize(int fd, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(fd, TIOCSWINSZ, &size);
}

TEST_F(ConsoleOnPty, ASmallTerminalShowsWhatFitsAndANoticeAndIsDrawnWholeWhenItGrows) {
  SetSize(console_.slave(), 20, 60);
  PosixConsole console(PosixProgram::kInstaller);
  PosixClock clock(&console, nullptr);
  Screen& screen = console.screen();
  screen.Locate(1, 1);
  // The 59 letters fill columns 1 to 59, so B stands in column 60, the last that fits, and C is
  // the first cut off.
  screen.Write(std::string(59, 'a') + "BCD");  // columns 60-62
  screen.Locate(19, 1);
  screen.Write("row nineteen");
  screen.Locate(24, 1);
  screen.Write("STATUS BAR");
  clock.Sleep(0.001);
  const std::string small = Drawn();
  EXPECT_NE(small.find("\x1b[20;1H\x1b[0;97;41mThis screen is 60x20; it needs 80x25"),
            std::string::npos);
  EXPECT_NE(small.find("row nineteen"), std::string::npos);
  EXPECT_NE(small.find(std::string(59, 'a') + "B"), std::string::npos);
  EXPECT_EQ(small.find("BC"), std::string::npos);  // column 61 is beyond the edge
  EXPECT_EQ(small.find("STATUS BAR"), std::string::npos);

  // The kernel signals a new size only to the terminal's foreground process group, which the test
  // need not belong to, so it raises SIGWINCH itself.
  SetSize(console_.slave(), 25, 80);
  ::raise(SIGWINCH);
  clock.Sleep(0.001);
  const std::string grown = Drawn();
  EXPECT_EQ(grown.find("\x1b[0m\x1b[H\x1b[2J"), 0u);  // cleared and drawn whole
  EXPECT_NE(grown.find("STATUS BAR"), std::string::npos);
  EXPECT_NE(grown.find("row nineteen"), std::string::npos);
  EXPECT_EQ(grown.find("This screen is"), std::string::npos);
  console.Restore();
}

}  // namespace
}  // namespace cw
