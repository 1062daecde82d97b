// Runs a real program of the build for an end-to-end test, with pseudo-terminals as the
// caller's line (its path handed over in CHARMWRIGHT_COM1 or another variable) and, when
// asked, as the local console on standard input and output.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::test {

// The path of a program built by this build ("cwright1", "cwsetup", "cwhost").
std::string BuiltProgram(const std::string& name);

// A fresh directory under the system's temporary directory, removed with its content when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadHostFile(const std::string& path);  // "" when missing
void WriteHostFile(const std::string& path, std::string_view content);
bool HostFileExists(const std::string& path);

// One end of a pseudo-terminal pair kept by the test; the other end's path goes to the
// program.
class Pty {
 public:
  Pty();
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

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // added to the test's own environment
  std::string cwd;                         // "" for the test's own
  bool consolePty = false;   // standard input and output on a pseudo-terminal of their own
  bool lineOnStdio = false;  // standard input and output on the caller's line
  bool lineAsFd3 = false;    // the caller's line passed as descriptor 3
  // The variable that names the caller's line for the program: the line's path, or "stdio"
  // or "fd:3" with the two options above. Empty sets none.
  std::string lineVariable = "CHARMWRIGHT_COM1";
  // libfaketime: FAKETIME's value ("@2026-12-22 12:00:00 x10"); empty runs the real clock.
  std::string faketime;
  // The console starts as a login terminal does (line editing, echo, signals) instead of
  // raw, so that a test can tell whether the program hands it back as it found it.
  bool consoleCooked = false;
  // The same for the caller's line, for lines the program is lent (stdio, fd:3).
  bool lineCooked = false;
  // Standard error into a pipe the test reads (errorOutput) instead of the console or
  // /dev/null.
  bool captureStderr = false;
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
  // Only with RunOptions::captureStderr.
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
  // the program ended: as it left them). Only with RunOptions::consolePty.
  const termios& consoleSettingsAtStart() const { return consoleAtStart_; }
  termios ConsoleSettings() const;
  const termios& lineSettingsAtStart() const { return lineAtStart_; }
  termios LineSettings() const;
  Pty& line() { return line_; }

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

// Whether two terminal settings agree in their modes, control characters and speeds.
bool SameTerminalSettings(const termios& a, const termios& b);

// libfaketime's preload library, or "" when it is not installed.
std::string FaketimeLibrary();

}  // namespace cw::test
