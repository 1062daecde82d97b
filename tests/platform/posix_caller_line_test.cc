#include "platform/posix/posix_caller_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/posix/device_lock.h"
#include "platform/posix/line_name.h"
#include "platform/runtime_error.h"
#include "tests/support/lock_files.h"
#include "tests/support/posix_door.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using namespace std::string_view_literals;

std::string ReadMaster(int master) {
  std::string out;
  char buffer[256];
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
  void SetUp() override {
    ::setenv("CHARMWRIGHT_COM1", pty.slavePath().c_str(), 1);
    // A door killed on an earlier pseudo-terminal of this number may have left its lock file.
    ::unlink(test::LockFileOf(pty.slavePath()).c_str());
  }
  void TearDown() override { ::unsetenv("CHARMWRIGHT_COM1"); }
  test::Pty pty;
};

TEST_F(PosixLineTest, APseudoTerminalCarriesBytesBothWays) {
  PosixCallerLine line;
  line.Open(1, 2400);
  line.Write(std::string("Hi\r\n\x1b[0;32;40m", 14));
  line.Flush();
  EXPECT_EQ(ReadMaster(pty.master()), std::string("Hi\r\n\x1b[0;32;40m", 14));
  ASSERT_EQ(::write(pty.master(), "E\r", 2), 2);
  ::usleep(20000);
  ASSERT_TRUE(line.ByteWaiting());
  EXPECT_EQ(line.ReadByte(), 'E');
  EXPECT_EQ(line.ReadByte(), '\r');
  EXPECT_FALSE(line.ByteWaiting());
  EXPECT_TRUE(line.Carrier());
  EXPECT_TRUE(line.ClearToSend());
}

// Whether bytes arrive at the caller's end within `millis`.
bool Arrives(int master, int millis) {
  pollfd p{master, POLLIN, 0};
  return ::poll(&p, 1, millis) > 0;
}

// A prompt sent as the door sends text: the carrier looked at before each piece.
void Prompt(CallerLine& line, const std::string& text) {
  for (const std::string& piece : {text, std::string(", Bob? ")}) {
    EXPECT_TRUE(line.Carrier());
    line.Write(piece);
  }
}

TEST_F(PosixLineTest, OutputIsGatheredUntilTheDoorLooksForAnAnswerOrWaits) {
  test::PosixDoor door;
  door.line.Open(1, 2400);
  Prompt(door.line, "Your choice");
  EXPECT_FALSE(Arrives(pty.master(), 50)) << "sent before the door looked for an answer";
  EXPECT_FALSE(door.line.ByteWaiting());
  EXPECT_EQ(ReadMaster(pty.master()), "Your choice, Bob? ");
  Prompt(door.line, "Goodbye");
  EXPECT_FALSE(Arrives(pty.master(), 50));
  EXPECT_EQ(door.clock.Wait(kForKey | kForLineInput, 0.01), Wake::kTimeout);
  EXPECT_EQ(ReadMaster(pty.master()), "Goodbye, Bob? ");
  // A whole batch goes out without waiting for the door to look or wait; a sleep and the
  // end of the line send the rest.
  const std::string screen(5000, 's');
  door.line.Write(screen);
  EXPECT_TRUE(Arrives(pty.master(), 1000));
  EXPECT_EQ(ReadMaster(pty.master()), screen);
  door.line.Write("slept");
  door.clock.Sleep(0);
  EXPECT_EQ(ReadMaster(pty.master()), "slept");
  door.line.Write("closed");
  door.line.Close();
  EXPECT_EQ(ReadMaster(pty.master()), "closed");
}

TEST_F(PosixLineTest, AnEchoWaitsForTheOutputAfterItWhileKeysAreTypedAhead) {
  // The caller typed "E" and Enter at once: the door takes both before what it gathered goes
  // out, so the echo and the screen after it leave together; with nothing typed ahead the
  // echo goes before the door waits.
  test::PosixDoor door;
  door.line.Open(1, 2400);
  ASSERT_EQ(::write(pty.master(), "E\r", 2), 2);
  ASSERT_EQ(door.clock.Wait(kForLineInput, 1), Wake::kLineInput);
  ASSERT_TRUE(door.line.ByteWaiting());
  EXPECT_EQ(door.line.ReadByte(), 'E');
  door.line.Write("E");
  ASSERT_TRUE(door.line.ByteWaiting());
  EXPECT_FALSE(Arrives(pty.master(), 50)) << "the echo went out before the key after it";
  EXPECT_EQ(door.line.ReadByte(), '\r');
  door.line.Write("\r\nthe forest");
  EXPECT_FALSE(door.line.ByteWaiting());
  EXPECT_EQ(ReadMaster(pty.master()), "E\r\nthe forest");
  door.line.Write("N");
  EXPECT_FALSE(door.line.ByteWaiting());
  EXPECT_EQ(ReadMaster(pty.master()), "N");
}

TEST_F(PosixLineTest, AHangUpDropsTheCarrierAndLaterOutputIsHarmless) {
  PosixCallerLine line;
  line.Open(1, 19200);
  pty.CloseMaster();
  pty.CloseSlave();
  EXPECT_FALSE(line.Carrier());
  line.Write("lost");  // no SIGPIPE, no failure: the carrier check ends the program
  EXPECT_TRUE(line.hungUp());
}

TEST_F(PosixLineTest, WithoutModemLinesTheControlLinesCountAsRaised) {
  PosixCallerLine line;
  EXPECT_EQ(line.ReadModemControl(), ModemControl{});  // no line yet
  line.Open(1, 2400);
  line.WriteModemControl({false, false});
  EXPECT_EQ(line.ReadModemControl(), (ModemControl{true, true}));
}

TEST(PosixLine, DevicesThatCannotBeALineFail) {
  test::TempDir dir;
  test::WriteHostFile(dir / "plain", "not a line");
  constexpr const char* kNoLine = "not a device path, stdio, fd:N, telnet:stdio or telnet:fd:N";
  struct Case {
    const char* device;
    int port;
    int number;
    const char* reason;
  } cases[] = {{"/nonexistent/ttyS9", 1, 68, "No such file or directory"},
               {"fd:x", 1, 64, kNoLine},
               {"telnet:/dev/ttyS0", 1, 64, kNoLine},
               {"telnet:stdio ", 1, 64, kNoLine},
               {"fd:", 1, 64, kNoLine},
               {"fd:987", 1, 68, "no such open descriptor"},
               {"", 5, 68, ""},
               {"/dev/null", 1, 68, "not a terminal, pipe or socket"}};
  for (const Case& c : cases) {
    ::setenv("CHARMWRIGHT_COM1", c.device, 1);
    PosixCallerLine line;
    try {
      line.Open(c.port, 2400);
      ADD_FAILURE() << c.device << " opened";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), c.number) << c.device;
      EXPECT_EQ(e.reason(), c.reason) << c.device;
      if (c.port == 1) {
        EXPECT_EQ(e.subject(), "COM1 (\"" + std::string(c.device) + "\")");
      }
    }
  }
  ::setenv("CHARMWRIGHT_COM1", (dir / "plain").c_str(), 1);
  PosixCallerLine line;
  EXPECT_THROW(line.Open(1, 2400), RuntimeError);
  ::unsetenv("CHARMWRIGHT_COM1");
}

TEST(PosixLine, TheDefaultDeviceIsTheMatchingTtyS) {
  ::unsetenv("CHARMWRIGHT_COM3");
  EXPECT_EQ(LineSettingFor(3), "/dev/ttyS2");
  ::setenv("CHARMWRIGHT_COM3", "stdio", 1);
  EXPECT_EQ(LineSettingFor(3), "stdio");
  ::unsetenv("CHARMWRIGHT_COM3");
}

TEST_F(PosixLineTest, APassedDescriptorIsTheLine) {
  const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ::setenv("CHARMWRIGHT_COM1", ("fd:" + std::to_string(fd)).c_str(), 1);
  {
    PosixCallerLine line;
    line.Open(1, 2400);
    line.Write("via fd");
    line.Flush();
    EXPECT_EQ(ReadMaster(pty.master()), "via fd");
  }
  ::close(fd);
}

TEST_F(PosixLineTest, TheWaitWakesForCallerInputAndForAHangUp) {
  test::PosixDoor door;
  door.line.Open(1, 2400);
  EXPECT_EQ(door.clock.Wait(kForKey | kForLineInput, 0.05), Wake::kTimeout);
  ASSERT_EQ(::write(pty.master(), "x", 1), 1);
  EXPECT_EQ(door.clock.Wait(kForKey | kForLineInput, 5.0), Wake::kLineInput);
  EXPECT_TRUE(door.line.ByteWaiting());
  EXPECT_EQ(door.line.ReadByte(), 'x');
  pty.CloseMaster();
  EXPECT_EQ(door.clock.Wait(kForKey | kForLineInput, 5.0), Wake::kLineHangUp);
  EXPECT_FALSE(door.line.Carrier());
}

// Whether the open file description of `fd` is blocking, as a launching program lends it.
bool Blocking(int fd) {
  return (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One way of handing the door a line, with its far end (the caller's side), which never
// reads in these tests.
struct StalledLine {
  const char* what;
  enum { kDevicePath, kLentTerminal, kLentSocket, kLentPtyMaster } kind;
};

class OutputDeadlineTest : public ::testing::TestWithParam<StalledLine> {};

TEST_P(OutputDeadlineTest, ACallerWhoStopsReadingIsAHangUpAndTheLentLineStaysBlocking) {
  test::Pty pty;
  int sockets[2] = {-1, -1};
  int lent = -1;
  switch (GetParam().kind) {
    case StalledLine::kDevicePath:
      ::setenv("CHARMWRIGHT_COM1", pty.slavePath().c_str(), 1);
      break;
    case StalledLine::kLentTerminal:
      lent = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
      break;
    case StalledLine::kLentSocket:
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
      lent = sockets[0];
      break;
    case StalledLine::kLentPtyMaster:
      // A master opened again would be another pseudo-terminal: written one byte at a time.
      lent = ::dup(pty.master());
      ::fcntl(lent, F_SETFL, ::fcntl(lent, F_GETFL) & ~O_NONBLOCK);
      break;
  }
  if (lent >= 0) ::setenv("CHARMWRIGHT_COM1", ("fd:" + std::to_string(lent)).c_str(), 1);
  {
    PosixCallerLine line;
    line.Open(1, 2400);
    line.SetOutputDeadline(0.3);
    const auto start = std::chrono::steady_clock::now();
    line.Write(std::string(4 << 20, 'x'));  // far more than any buffer holds
    line.Flush();
    EXPECT_TRUE(line.hungUp());
    EXPECT_LT(SecondsSince(start), 20.0);
    EXPECT_GE(SecondsSince(start), 0.3);
    EXPECT_FALSE(line.Carrier());
    if (lent >= 0) {
      EXPECT_TRUE(Blocking(lent));
    }
  }
  if (lent >= 0) {
    EXPECT_TRUE(Blocking(lent));
    ::close(lent);
  }
  if (sockets[1] >= 0) ::close(sockets[1]);
  ::unsetenv("CHARMWRIGHT_COM1");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OutputDeadlineTest,
    ::testing::Values(StalledLine{"DevicePath", StalledLine::kDevicePath},
                      StalledLine{"LentTerminal", StalledLine::kLentTerminal},
                      StalledLine{"LentSocket", StalledLine::kLentSocket},
                      StalledLine{"LentPtyMaster", StalledLine::kLentPtyMaster}),
    [](const ::testing::TestParamInfo<StalledLine>& test) { return std::string(test.param.what); });

TEST_F(PosixLineTest, OutputThatGoesSlowlyButGoesIsNoHangUp) {
  PosixCallerLine line;
  line.Open(1, 2400);
  line.SetOutputDeadline(0.5);
  std::string received;
  const std::string sent(64 * 1024, 'y');
  // The caller reads a little every 0.1 s: never 0.5 s without progress.
  pid_t reader = ::fork();
  if (reader == 0) {
    char buffer[8192];
    size_t total = 0;
    while (total < sent.size()) {
      ::usleep(100000);
      const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
      if (n > 0) total += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  line.Write(sent);
  line.Flush();
  EXPECT_FALSE(line.hungUp());
  ::kill(reader, SIGKILL);
  ::waitpid(reader, nullptr, 0);
}

// Opening COMn fails: its device is in use.
void ExpectInUse(int comPort) {
  PosixCallerLine line;
  try {
    line.Open(comPort, 2400);
    ADD_FAILURE() << "a device in use opened twice";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kDeviceUnavailable);
    EXPECT_NE(e.reason().find("in use"), std::string::npos) << e.reason();
  }
}

// Whether the terminal `fd` is in exclusive mode.
bool Exclusive(int fd) {
  int exclusive = 0;
  return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

TEST_F(PosixLineTest, ADeviceIsHeldExclusivelyUntilItsLineEnds) {
  {
    PosixCallerLine first;
    first.Open(1, 2400);
    if (::access(DeviceLock::kDirectory, W_OK | X_OK) == 0) {
      EXPECT_TRUE(test::HostFileExists(test::LockFileOf(pty.slavePath())));
    }
    EXPECT_TRUE(Exclusive(pty.slave()));
    // A second opener is refused and leaves the first one's exclusive mode as it was (root,
    // whom the mode does not stop, gets the device open and is refused by its flock).
    ExpectInUse(1);
    EXPECT_TRUE(Exclusive(pty.slave()));
  }
  EXPECT_FALSE(Exclusive(pty.slave()));
  PosixCallerLine again;
  EXPECT_NO_THROW(again.Open(1, 2400));
}

// Whatever the terminal was set to, the line is raw for the caller at the speed nearest the
// one the door asks for: 8 data bits, no parity, one stop bit, no flow control by the driver,
// no hang-up on close, no carrier to watch on a line without modem lines, each byte read as
// it comes.
TEST_F(PosixLineTest, ADeviceIsSetRawAtTheNearestSpeed) {
  const struct {
    int64_t asked;
    speed_t set;
  } cases[] = {
      {2400, B2400}, {19200, B19200}, {115200, B115200}, {16000, B19200}, {1000000, B921600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    termios start = test::PrepareTerminal(pty.slave(), test::TerminalStart::kCooked);
    start.c_iflag |= IXOFF | IXANY;
    start.c_cflag = (start.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | PARENB | CSTOPB | HUPCL;
    start.c_cc[VMIN] = 0;
    start.c_cc[VTIME] = 5;
    cfsetispeed(&start, B1200);
    cfsetospeed(&start, B1200);
    ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &start), 0);

    PosixCallerLine line;
    line.Open(1, c.asked);
    const termios set = test::SettingsThroughMaster(pty.master(), "line");
    EXPECT_EQ(cfgetospeed(&set), c.set);
    EXPECT_EQ(cfgetispeed(&set), c.set);
    EXPECT_EQ(set.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(set.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(set.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(set.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(set.c_oflag & OPOST, 0u);
    EXPECT_EQ(set.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(set.c_cc[VMIN], 1);
    EXPECT_EQ(set.c_cc[VTIME], 0);
  }
}

// Restores the working directory when it goes.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : saved_(::open(".", O_RDONLY | O_CLOEXEC)) {
    if (::chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir " << path;
  }
  ~WorkingDirectory() {
    if (::fchdir(saved_) != 0) ADD_FAILURE() << "fchdir";
    ::close(saved_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int saved_;
};

// A device named through symbolic links (a relative one to an absolute one, as
// /dev/serial/by-id names ports) or by a path relative to the working directory is locked
// under the name of the device itself, the one every other program finds it by.
TEST_F(PosixLineTest, ADeviceNamedThroughLinksIsLockedUnderItsOwnName) {
  if (::access(DeviceLock::kDirectory, W_OK | X_OK) != 0) {
    GTEST_SKIP() << DeviceLock::kDirectory << " is not writable here";
  }
  test::TempDir dir;
  ASSERT_EQ(::mkdir((dir / "serial").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "serial/by-id").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(pty.slavePath().c_str(), (dir / "port").c_str()), 0);
  ASSERT_EQ(::symlink("../../port", (dir / "serial/by-id/usb-modem").c_str()), 0);
  const std::string relative = std::filesystem::relative(pty.slavePath(), dir.path()).string();
  ASSERT_EQ(relative.rfind("../", 0), 0u) << relative;
  WorkingDirectory in(dir.path());
  const std::string lockFile = test::LockFileOf(pty.slavePath());
  for (const std::string& name : {dir / "port", dir / "serial/by-id/usb-modem",
                                  std::string("serial/by-id/usb-modem"), relative}) {
    SCOPED_TRACE(name);
    ::setenv("CHARMWRIGHT_COM1", name.c_str(), 1);
    {
      PosixCallerLine line;
      line.Open(1, 2400);
      EXPECT_EQ(line.DeviceName(1), name);
      EXPECT_EQ(test::ReadHostFile(lockFile), test::HdbLock(::getpid()));
    }
    EXPECT_FALSE(test::HostFileExists(lockFile));
  }
}

TEST(PosixLine, ATelnetLineNegotiatesAndPassesOnlyTheCallersBytes) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ::fcntl(sockets[1], F_SETFL, O_NONBLOCK);  // the caller's end, read as a master is
  ::setenv("CHARMWRIGHT_COM2", ("telnet:fd:" + std::to_string(sockets[0])).c_str(), 1);
  {
    PosixCallerLine line;
    line.Open(2, 2400);  // the client does not answer about its terminal: a second's wait
    // WILL ECHO, WILL SGA, DO TERMINAL-TYPE
    EXPECT_EQ(ReadMaster(sockets[1]), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18");
    EXPECT_EQ(line.TerminalType(), "");
    const std::string_view typed =
        "E\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0\r\x00"
        "\xff\xff\x7f\r\n"sv;
    ASSERT_EQ(::send(sockets[1], typed.data(), typed.size(), 0),
              static_cast<ssize_t>(typed.size()));
    ::usleep(20000);
    std::string data;
    while (line.ByteWaiting()) data += static_cast<char>(line.ReadByte());
    EXPECT_EQ(data, "E\r\xff\x7f\r");
    // Only the client's own option is answered: refused.
    EXPECT_EQ(ReadMaster(sockets[1]), "\xff\xfe\x1f");
    line.Write("\x1b[1;33;40m\xff");
    line.Flush();
    EXPECT_EQ(ReadMaster(sockets[1]), "\x1b[1;33;40m\xff\xff");
  }
  ::close(sockets[0]);
  ::close(sockets[1]);
  ::unsetenv("CHARMWRIGHT_COM2");
}

// A telnet line of the door's on one end of a socket pair; the test is the client.
class TelnetTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    ::fcntl(sockets[1], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    ::close(sockets[0]);
    ::close(sockets[1]);
    ::unsetenv("CHARMWRIGHT_COM2");
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(::send(sockets[1], bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }
  // Opens the door's line as `setting` ("telnet:fd:" or "fd:") names it; the seconds it took.
  double Open(PosixCallerLine& line, const std::string& setting) {
    ::setenv("CHARMWRIGHT_COM2", (setting + std::to_string(sockets[0])).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    line.Open(2, 2400);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  int sockets[2] = {-1, -1};
};

TEST_F(TelnetTypeTest, AClientThatNamesItsTerminalAtOnceIsNotWaitedForAndItsTypingIsKept) {
  // The client's answers are there as the line opens: it agrees, names its type, and the
  // caller has typed already.
  Send(
      "\xff\xfb\x18\xff\xfa\x18\x00XTERM-256COLOR\xff\xf0"
      "E\r\x00"sv);
  PosixCallerLine line;
  // The door asks for the type only once the client has agreed; the name follows anyway.
  const double took = Open(line, "telnet:fd:");
  EXPECT_LT(took, 0.5);
  EXPECT_EQ(line.TerminalType(), "XTERM-256COLOR");
  EXPECT_EQ(ReadMaster(sockets[1]), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0");
  std::string data;
  while (line.ByteWaiting()) data += static_cast<char>(line.ReadByte());
  EXPECT_EQ(data, "E\r");
}

TEST_F(TelnetTypeTest, AClientThatRefusesEndsTheWaitAndATelnetLineIgnoresTheDoorsTerm) {
  ::setenv("TERM", "xterm", 1);
  Send("\xff\xfc\x18"sv);
  PosixCallerLine line;
  EXPECT_LT(Open(line, "telnet:fd:"), 0.5);
  EXPECT_EQ(line.TerminalType(), "");
}

TEST_F(TelnetTypeTest, AClientThatSaysNothingIsWaitedForOneSecondAndALineWithoutTelnetNotAtAll) {
  {
    PosixCallerLine line;
    const double took = Open(line, "telnet:fd:");
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 3);
    EXPECT_EQ(line.TerminalType(), "");
    EXPECT_EQ(ReadMaster(sockets[1]), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18");
  }
  ::setenv("TERM", "xterm", 1);
  PosixCallerLine plain;
  EXPECT_LT(Open(plain, "fd:"), 0.5);
  EXPECT_EQ(plain.TerminalType(), "");    // a lent descriptor that is not stdio tells no type
  EXPECT_EQ(ReadMaster(sockets[1]), "");  // and nothing of telnet is sent on it
}

TEST(PosixLine, NamesAreTakenApartAsThePlatformSettingsSay) {
  struct Case {
    const char* value;
    bool valid;
    LineName::Kind kind;
    bool telnet;
    int fd;
  } cases[] = {{"stdio", true, LineName::Kind::kStdio, false, -1},
               {"telnet:stdio", true, LineName::Kind::kStdio, true, -1},
               {"fd:3", true, LineName::Kind::kDescriptor, false, 3},
               {"telnet:fd:12", true, LineName::Kind::kDescriptor, true, 12},
               {"/dev/ttyS0", true, LineName::Kind::kDevice, false, -1},
               {"telnet:/dev/ttyS0", false, LineName::Kind::kDevice, false, -1},
               {"telnet:", false, LineName::Kind::kDevice, false, -1},
               {"telnet:fd:", false, LineName::Kind::kDevice, false, -1},
               {"fd:-1", false, LineName::Kind::kDevice, false, -1}};
  for (const Case& c : cases) {
    const std::optional<LineName> name = ParseLineName(c.value);
    ASSERT_EQ(name.has_value(), c.valid) << c.value;
    if (!name) continue;
    EXPECT_EQ(name->kind, c.kind) << c.value;
    EXPECT_EQ(name->telnet, c.telnet) << c.value;
    EXPECT_EQ(name->fd, c.fd) << c.value;
  }
}

// Standard error moved onto another descriptor for the length of a test.
class StandardErrorOn {
 public:
  explicit StandardErrorOn(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
  ~StandardErrorOn() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorOn(const StandardErrorOn&) = delete;
  StandardErrorOn& operator=(const StandardErrorOn&) = delete;

 private:
  int saved_;
};

TEST_F(PosixLineTest, ReportsGoToTheSystemLogWhenStandardErrorIsTheCallersLine) {
  test::TempDir dir;
  const int file = ::open((dir / "errors").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  test::PosixDoor door;
  {
    StandardErrorOn error(file);
    EXPECT_FALSE(door.reporter.ToSystemLog());
  }
  {
    // Before the drop file names the port: any line that is set counts.
    StandardErrorOn error(pty.slave());
    EXPECT_TRUE(door.reporter.ToSystemLog());
    const int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    StandardErrorOn sameTerminal(other);  // the same terminal by another open
    EXPECT_TRUE(door.reporter.ToSystemLog());
    ::close(other);
  }
  {
    // The installer has no caller: its reports stay on standard error.
    PosixReporter installer(ReportPlaces{"cwsetup"});
    StandardErrorOn error(pty.slave());
    EXPECT_FALSE(installer.ToSystemLog());
  }
  {
    // A descriptor lent as a line is the same open file as standard error duplicated from it.
    const int lent = ::dup(file);
    ::setenv("CHARMWRIGHT_COM2", ("fd:" + std::to_string(lent)).c_str(), 1);
    StandardErrorOn error(file);
    EXPECT_TRUE(door.reporter.ToSystemLog());
    ::unsetenv("CHARMWRIGHT_COM2");
    ::close(lent);
  }
  // Once the line is open, the line itself.
  door.line.Open(1, 2400);
  {
    StandardErrorOn error(file);
    EXPECT_FALSE(door.reporter.ToSystemLog());
  }
  {
    StandardErrorOn error(pty.slave());
    EXPECT_TRUE(door.reporter.ToSystemLog());
  }
  ::close(file);
}

// A set line that names no line leaves the caller's line unknown: it may be on standard input
// and output, as with stdio, and what is the same file counts as the line too.
TEST_F(PosixLineTest, ASetLineThatNamesNoLineCountsAsStandardInputAndOutput) {
  test::TempDir dir;
  const int file = ::open((dir / "errors").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  test::PosixDoor door;
  // A device that is there is the line: standard output is not.
  EXPECT_FALSE(IsAConfiguredLine(STDOUT_FILENO));
  for (const char* value :
       {"telnet:/dev/ttyS0", "fd:x", "telnet:stdio ", "/nonexistent/ttyS9", "fd:987"}) {
    ::setenv("CHARMWRIGHT_COM2", value, 1);
    EXPECT_TRUE(IsAConfiguredLine(STDOUT_FILENO)) << value;
    EXPECT_TRUE(IsAConfiguredLine(STDIN_FILENO)) << value;
    EXPECT_FALSE(IsAConfiguredLine(file)) << value;
    {
      StandardErrorOn error(STDOUT_FILENO);
      EXPECT_TRUE(door.reporter.ToSystemLog()) << value;
    }
    {
      StandardErrorOn error(file);
      EXPECT_FALSE(door.reporter.ToSystemLog()) << value;
    }
  }
  ::unsetenv("CHARMWRIGHT_COM2");
  ::close(file);
}

// A pipe between the test and a child it forks; each side closes the end it does not use.
struct ChildPipe {
  ChildPipe() {
    if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  }
  ~ChildPipe() {
    CloseEnd(0);
    CloseEnd(1);
  }
  void CloseEnd(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
  // Everything written into the pipe until its writers have closed it.
  std::string ReadAll() {
    CloseEnd(1);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }
  int fds[2] = {-1, -1};
};

// Another user's stale lock in the sticky lock directory cannot be removed: the door holds the
// device without a lock file and says so, off the caller's line, and the device is still its
// alone.
TEST_F(PosixLineTest, AStaleLockThatMayNotBeRemovedWedgesNothingAndIsReported) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to be another user than the lock's owner";
  if (::access(DeviceLock::kDirectory, W_OK | X_OK) != 0) {
    GTEST_SKIP() << DeviceLock::kDirectory << " is not writable here";
  }
  const std::string lockFile = test::LockFileOf(pty.slavePath());
  test::LiveProcess process;
  const pid_t gone = process.pid();
  process.End();
  const std::string stale = test::HdbLock(gone);
  test::WriteHostFile(lockFile, stale);
  ASSERT_EQ(::fchmod(pty.slave(), 0666), 0);  // a device the other user may open

  ChildPipe errors, opened, done;
  const pid_t door = ::fork();
  if (door == 0) {
    ::dup2(errors.fds[1], STDERR_FILENO);
    errors.CloseEnd(1);
    done.CloseEnd(1);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    test::PosixDoor platform;
    try {
      platform.line.Open(1, 2400);
    } catch (const RuntimeError& e) {
      ::dprintf(STDERR_FILENO, "failed: %s\n", e.reason().c_str());
      ::_exit(1);
    }
    opened.CloseEnd(1);  // tells the test that the line is open
    char byte;
    while (::read(done.fds[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  errors.CloseEnd(1);
  done.CloseEnd(0);
  EXPECT_EQ(opened.ReadAll(), "");
  ExpectInUse(1);
  done.CloseEnd(1);  // the child may end
  int status = -1;
  ::waitpid(door, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(errors.ReadAll(),
            "cwright1: warning: COM1 (\"" + pty.slavePath() + "\"): the stale lock file " +
                lockFile + " stays (process " + std::to_string(gone) +
                " does not run, and it cannot be removed: Operation not permitted): the device "
                "is held without a lock file\n");
  EXPECT_EQ(test::ReadHostFile(lockFile), stale);
  ::unlink(lockFile.c_str());
}

}  // namespace
}  // namespace cw
