// The local screen drawn on a real terminal: standard output moved onto a pseudo-terminal
// for the length of a test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/posix/posix_platform.h"
#include "tests/support/pty.h"

namespace cw {
namespace {

class ConsoleOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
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
    while ((n = ::read(console_.master(), buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  test::Pty console_;
  int savedOut_ = -1;
};

TEST_F(ConsoleOnPty, TheLastChangesAreDrawnWhenTheTerminalIsHandedBack) {
  {
    PosixPlatform platform;
    ASSERT_TRUE(platform.HasConsole());
    platform.screen().Write("before the wait");
    platform.Sleep(0.001);  // a wait draws the screen
    EXPECT_NE(Drawn().find("before the wait"), std::string::npos);
    platform.screen().Locate(3, 1);
    platform.screen().Write("after the last wait");
    platform.Restore();
  }
  const std::string last = Drawn();
  EXPECT_NE(last.find("\x1b[3;1H\x1b[0;37;40mafter the last wait"), std::string::npos);
  // Then colours reset and the cursor shown again, on a line below the screen.
  EXPECT_NE(last.find("\x1b[0m\x1b[0 q\x1b[?25h\x1b[25;1H\r\n"), std::string::npos);
}

}  // namespace
}  // namespace cw
