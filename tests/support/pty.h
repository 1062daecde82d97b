// A pseudo-terminal pair for a test: the test keeps the master end, the program under test
// gets the slave end (by its path, or as a descriptor), and terminal settings to compare.
#pragma once

#include <termios.h>

#include <string>

namespace cw::test {

class Pty {
 public:
  Pty();  // raw, the master non-blocking
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  const std::string& slavePath() const { return slavePath_; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void CloseMaster();  // the caller hangs up
  void CloseSlave();   // the test's own copy of the program's end

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// How a terminal is when the program finds it.
enum class TerminalStart {
  kRaw,
  kCooked,  // as a login terminal is: line editing, echo, signals
};

// Puts the terminal `fd` into the state `start` asks for; returns its settings then.
termios PrepareTerminal(int fd, TerminalStart start);

// The settings of the slave side of a pseudo-terminal, read through its master.
termios SettingsThroughMaster(int master, const char* what);

// Whether two terminal settings agree in their modes, control characters and speeds.
bool SameTerminalSettings(const termios& a, const termios& b);

}  // namespace cw::test
