/*
 * Drives PosixLine and PosixPlatform with a pseudo-terminal in the place of a modem. The fixture
 * points CHARMWRIGHT_COM1 at the slave before the line is opened, and the test plays the caller on
 * the master: it writes, reads what the line sent, and hangs up by closing it. The tests without
 * the fixture set the variables themselves to check devices and error numbers.
 */
#include "platform/posix/posix_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/posix_platform.h"
#include "platform/runtime_error.h"
#include "platform/uart.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

std::string ReadMaster(int master) {
  std::string out;
  char buffer[256];
  // The first empty read after some data ends the loop; before that it waits up to half a second
  // in steps of 10 ms.
  for (int tries = 0; tries < 50; ++tries) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (!out.empty()) break;
    ::usleep(10000);
  }
  return out;
}

class PosixLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("CHARMWRIGHT_COM1", pty.slavePath().c_str(), 1); }
  void TearDown() override { ::unsetenv("CHARMWRIGHT_COM1"); }
  test::Pty pty;
};

TEST_F(PosixLineTest, APseudoTerminalCarriesBytesBothWays) {
  PosixLine line;
  line.Open(1, 2400);
  // A terminal in its usual mode would send \n as \r\n and turn the caller's \r into \n, so both
  // directions check that the line is raw.
  line.Write(std::string("Hi\r\n\x1b[0;32;40m", 14));
  EXPECT_EQ(ReadMaster(pty.master()), std::string("Hi\r\n\x1b[0;32;40m", 14));
  ASSERT_EQ(::write(pty.master(), "E\r", 2), 2);
  ::usleep(20000);
  ASSERT_TRUE(line.ByteWaiting());
  EXPECT_EQ(line.ReadByte(), 'E');
  EXPECT_EQ(line.ReadByte(), '\r');
  EXPECT_FALSE(line.ByteWaiting());
  EXPECT_EQ(line.ModemStatus(), kStatusCts | kStatusDcd);
}

TEST_F(PosixLineTest, AHangUpDropsTheCarrierAndLaterOutputIsHarmless) {
  PosixLine line;
  line.Open(1, 19200);
  pty.CloseMaster();
  pty.CloseSlave();
  EXPECT_EQ(line.ModemStatus() & kStatusDcd, 0);
  line.Write("lost");  // no SIGPIPE, no failure: the carrier check ends the program
  EXPECT_TRUE(line.hungUp());
}

TEST_F(PosixLineTest, ModemControlWritesKeepTheOtherBitsWithoutModemLines) {
  PosixLine line;
  line.Open(1, 2400);
  line.SetModemControl(0x0B);
  EXPECT_EQ(line.ModemControl() & 0x08, 0x08);
  EXPECT_EQ(line.ModemControl() & kControlDtr, kControlDtr);  // counts as raised
}

TEST(PosixLine, DevicesThatCannotBeALineFail) {
  test::TempDir dir;
  test::WriteHostFile(dir / "plain", "not a line");
  // 64 marks an fd: name without a number after it. 987 is well formed but should not be open, and
  // /dev/null opens but is no terminal, so both get 68.
  struct Case {
    const char* device;
    int port;
    int number;
  } cases[] = {{"/nonexistent/ttyS9", 1, 68},
               {"fd:x", 1, 64},
               {"fd:", 1, 64},
               {"fd:987", 1, 68},
               {"", 5, 68},
               {"/dev/null", 1, 68}};
  for (const Case& c : cases) {
    ::setenv("CHARMWRIGHT_COM1", c.device, 1);
    PosixLine line;
    try {
      line.Open(c.port, 2400);
      ADD_FAILURE() << c.device << " opened";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.device;
    }
  }
  ::setenv("CHARMWRIGHT_COM1", (dir / "plain").c_str(), 1);
  PosixLine line;
  EXPECT_THROW(line.Open(1, 2400), RuntimeError);
  ::unsetenv("CHARMWRIGHT_COM1");
}

TEST(PosixLine, TheDefaultDeviceIsTheMatchingTtyS) {
  ::unsetenv("CHARMWRIGHT_COM3");
  // Ports count from 1 and ttyS devices from 0.
  EXPECT_EQ(PosixLine::DeviceFor(3), "/dev/ttyS2");
  ::setenv("CHARMWRIGHT_COM3", "stdio", 1);
  EXPECT_EQ(PosixLine::DeviceFor(3), "stdio");
  ::unsetenv("CHARMWRIGHT_COM3");
}

TEST_F(PosixLineTest, APassedDescriptorIsTheLine) {
  const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ::setenv("CHARMWRIGHT_COM1", ("fd:" + std::to_string(fd)).c_str(), 1);
  {
    PosixLine line;
    line.Open(1, 2400);
    line.Write("via fd");
    EXPECT_EQ(ReadMaster(pty.master()), "via fd");
  }
  ::close(fd);
}

TEST_F(PosixLineTest, TheWaitWakesForCallerInputAndForAHangUp) {
  PosixPlatform platform;
  platform.OpenLine(1, 2400);
  EXPECT_EQ(platform.WaitForInput(0.05), Wake::kTimeout);
  ASSERT_EQ(::write(pty.master(), "x", 1), 1);
  EXPECT_EQ(platform.WaitForInput(5.0), Wake::kLineInput);
  EXPECT_TRUE(platform.LineByteWaiting());
  EXPECT_EQ(platform.ReadLineByte(), 'x');
  // The byte was read first, so nothing but the hang-up is left to end the wait; the 5 seconds are
  // only a limit.
  pty.CloseMaster();
  EXPECT_EQ(platform.WaitForInput(5.0), Wake::kLineHangUp);
  // 0x3FE is the modem status register of COM1, 6 above its base 0x3F8.
  EXPECT_EQ(platform.PortIn(0x3FE) & kStatusDcd, 0);
}

}  // namespace
}  // namespace cw
