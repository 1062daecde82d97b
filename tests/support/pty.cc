/*
 * Opens raw pseudo-terminal pairs, owns both ends until they are closed, and prepares, reads and
 * compares terminal settings.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace cw::test {

Pty::Pty() {
  char name[256];
  termios settings;
  // Zeroed and then made raw, the settings go to openpty, so the slave is raw from its first
  // moment.
  std::memset(&settings, 0, sizeof settings);
  cfmakeraw(&settings);
  if (::openpty(&master_, &slave_, name, &settings, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  slavePath_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
  CloseMaster();
  CloseSlave();
}

void Pty::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  // The -1 lets the destructor run after an explicit close without closing a descriptor number
  // that has been reused.
  master_ = -1;
}

void Pty::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

termios PrepareTerminal(int fd, TerminalStart start) {
  termios settings;
  ::tcgetattr(fd, &settings);
  // A raw start changes nothing and relies on how Pty opened the terminal. A cooked one is read
  // back, because tcsetattr succeeds even if only some changes took effect.
  if (start == TerminalStart::kCooked) {
    settings.c_iflag |= ICRNL | IXON;
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    ::tcsetattr(fd, TCSANOW, &settings);
    ::tcgetattr(fd, &settings);
  }
  return settings;
}

termios SettingsThroughMaster(int master, const char* what) {
  termios settings{};
  if (master < 0 || ::tcgetattr(master, &settings) != 0) {
    throw std::runtime_error(std::string("no ") + what + " to read the settings of");
  }
  return settings;
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  // Compared by member, so padding and members not named here have no say.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace cw::test
