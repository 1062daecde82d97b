// A real terminal for a program of the build: a tmux server of the test's own (no status
// line, so every row is the program's) with one pane of a given size running the program.
// The test reads the pane's screen as the user sees it, types keys, resizes the terminal and
// reads the program's exit status once it ends (the pane stays to be read).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace cw::test {

class TmuxTerminal {
 public:
  // Runs `command` (a program and its arguments) in a `rows` x `cols` terminal, with `env`
  // added to the test's environment. Throws when tmux is missing or does not start.
  TmuxTerminal(const std::vector<std::string>& command,
               const std::map<std::string, std::string>& env = {}, int rows = 25, int cols = 80);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // The screen's rows as text, trailing blanks cut.
  std::vector<std::string> Screen();
  // The screen with its colours as SGR sequences (tmux's own rendering of them).
  std::string ScreenWithColours();
  // Waits until `text` is on the screen, or `seconds` have passed; whether it is.
  bool WaitFor(std::string_view text, double seconds = 10);
  // tmux key names or literal text ("E", "Enter", "C-]").
  void Keys(const std::vector<std::string>& keys);
  void Resize(int rows, int cols);
  // The program's process; -1 once it ended.
  pid_t pid();
  // Waits until the program ended; its exit status, or nothing after `seconds`.
  std::optional<int> ExitStatus(double seconds = 10);

 private:
  // Runs tmux on this terminal's server with `args`; what it printed.
  std::string Tmux(const std::vector<std::string>& args);
  TempDir dir_;  // the server's socket and configuration
  std::string socket_;
  std::string config_;
  std::string status_;  // the file the program's exit status is written to
};

}  // namespace cw::test
