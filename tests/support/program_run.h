// Runs a real program of the build for an end-to-end test: a pseudo-terminal as the caller's
// line (opened by the program through its path, or lent as standard input and output or as
// descriptor 3) and, when asked, a pseudo-terminal of its own as the local console.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty.h"

namespace cw::test {

// Where the program finds the caller's line.
enum class LineOn {
  kDevicePath,  // it opens the pseudo-terminal by the path that RunOptions::lineVariable names
  kStdio,       // its standard input and output; the variable says "stdio"
  kFd3,         // descriptor 3; the variable says "fd:3"
};

// Where the program's standard error goes.
enum class ErrorsTo {
  kConsole,  // the console when the run has one, else /dev/null
  kCapture,  // a pipe the test reads (ProgramRun::errorOutput)
  kLine,     // the caller's line, as launchers that run a door on its pseudo-terminal do
};

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to the test's own environment, less TERM
  std::string cwd;                         // "" for the test's own
  LineOn line = LineOn::kDevicePath;
  // With kStdio or kFd3: a descriptor of the test's (a socket, as inetd hands one over)
  // that the program gets there instead of the pseudo-terminal. The test keeps its own.
  int lentLine = -1;
  // The variable that names the caller's line for the program. Empty sets none.
  std::string lineVariable = "CHARMWRIGHT_COM1";
  // How a line lent on standard input and output or on descriptor 3 starts, so that a test
  // can tell whether the program gives it back as it found it.
  TerminalStart lineStart = TerminalStart::kRaw;
  // A console of its own on standard input and output (unless the line is there), starting
  // raw or cooked; none gives /dev/null.
  std::optional<TerminalStart> console;
  ErrorsTo errors = ErrorsTo::kConsole;
  // A file (a device such as /dev/full) that standard output goes to instead, unless the
  // caller's line is there.
  std::string outputTo;
  // libfaketime: FAKETIME's value ("@2026-12-22 12:00:00 x10"); empty runs the real clock.
  std::string faketime;
  // Runs the program as this user (and the group of the same number, no other groups), as a
  // board's own user or a co-tenant would; the test must run as root for it. The caller's
  // line is handed to that user.
  std::optional<unsigned> user;
};

class ProgramRun {
 public:
  ProgramRun(const std::string& program, RunOptions options);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Reads what the program sent on the caller's line until `text` has arrived (counting
  // from byte `from` of what the run sent) or `seconds` have passed; returns whether it
  // arrived.
  bool WaitForLine(std::string_view text, double seconds = 10, size_t from = 0);
  bool WaitForConsole(std::string_view text, double seconds = 10, size_t from = 0);
  const std::string& lineOutput();
  const std::string& consoleOutput();
  // What the program wrote on standard error so far (all of it once the program has ended).
  // Only with ErrorsTo::kCapture.
  const std::string& errorOutput();
  void SendLine(std::string_view bytes);
  void SendConsole(std::string_view bytes);
  void HangUp();  // closes the caller's end of the line

  // Waits for the program to end (kills it after `seconds`); its exit status, or 128 + the
  // signal that ended it.
  int Wait(double seconds = 20);
  bool Running();
  pid_t pid() const { return pid_; }
  // The console's terminal settings as the program got them, and as they are now (after
  // the program ended: as it left them). Only with a console.
  const termios& consoleSettingsAtStart() const { return consoleAtStart_; }
  termios ConsoleSettings() const;
  const termios& lineSettingsAtStart() const { return lineAtStart_; }
  termios LineSettings() const;
  Pty& line() { return line_; }
  // The console's pseudo-terminal (its size is set through the master). Only with a console.
  Pty& console() { return console_.value(); }

 private:
  void Drain(double seconds);
  bool WaitFor(std::string& output, std::string_view text, double seconds, size_t from);
  Pty line_;
  std::optional<Pty> console_;
  std::string lineOutput_;
  std::string consoleOutput_;
  int stderr_ = -1;  // the read end of the standard error pipe
  std::string errorOutput_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  termios consoleAtStart_{};
  termios lineAtStart_{};
};

}  // namespace cw::test
