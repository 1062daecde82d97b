/*
 * Drives a program inside a detached tmux session by running the tmux client once for each
 * request. The constructor writes the configuration and starts the server on a socket in its own
 * directory; later calls name that socket, so they reach this server and no other. Screen contents
 * come back through Capture as the client's standard output. The exit status takes another way,
 * through a file that the shell around the program writes and ExitStatus polls.
 */
#include "tests/support/tmux_terminal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cw::test {

namespace {

// Runs `argv`; its standard output, and whether it exited with status 0.
std::pair<std::string, bool> Capture(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execvp needs the closing null. It returns only on failure, and the status 127 then makes
    // Capture report false, which the constructor turns into its exception.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // A read of 0 means that no write end is open any more, which is why the parent closes its own
  // copy first. An interrupted read is tried again.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {text, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A row of blanks only has no such position and becomes "", so blank rows keep their place in
    // the list.
    const size_t end = line.find_last_not_of(' ');
    lines.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
  }
  return lines;
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TmuxTerminal::TmuxTerminal(const std::vector<std::string>& command,
                           const std::map<std::string, std::string>& env, int rows, int cols) {
  socket_ = dir_ / "tmux.socket";
  config_ = dir_ / "tmux.conf";
  {
    std::ofstream conf(config_);
    conf << "set-option -g status off\n"
            "set-option -g remain-on-exit on\n"  // the screen stays to be read
            "set-option -g history-limit 0\n";
  }
  std::vector<std::string> args = {
      "new-session", "-d", "-s", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)};
  for (const auto& [key, value] : env) {
    args.push_back("-e");
    args.push_back(key + "=" + value);
  }
  // The program runs under a shell that keeps its exit status in a file: tmux does not
  // always reap a pane's process, so the pane's own status cannot be relied on.
  status_ = dir_ / "status";
  // The word after the script becomes $0, the status file, and the command's words become "$@", so
  // they need no quoting. Writing to a second name and moving it means that ExitStatus finds
  // either no file or the complete number.
  args.insert(args.end(),
              {"--", "sh", "-c", "\"$@\"; echo $? >\"$0.new\" && mv \"$0.new\" \"$0\"", status_});
  args.insert(args.end(), command.begin(), command.end());
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", config_};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!Capture(argv).second) {
    throw std::runtime_error("tmux did not start (is it installed?)");
  }
}

TmuxTerminal::~TmuxTerminal() {
  // Runs before the members are destroyed, while the socket in dir_ still exists.
  Capture({"tmux", "-S", socket_, "kill-server"});
}

std::string TmuxTerminal::Tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Capture(argv).first;
}

std::vector<std::string> TmuxTerminal::Screen() {
  return Lines(Tmux({"capture-pane", "-p", "-t", "t"}));
}

std::string TmuxTerminal::ScreenWithColours() {
  return Tmux({"capture-pane", "-p", "-e", "-t", "t"});
}

// Looks before it checks the clock, so even 0 seconds gives one look. The capture has a newline
// after each row, so a text that wraps onto the next row is not found.
bool TmuxTerminal::WaitFor(std::string_view text, double seconds) {
  const double end = Now() + seconds;
  for (;;) {
    if (Tmux({"capture-pane", "-p", "-t", "t"}).find(text) != std::string::npos) return true;
    if (Now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TmuxTerminal::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "t"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxTerminal::Resize(int rows, int cols) {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

pid_t TmuxTerminal::pid() {
  // The program is the only child of the pane's shell.
  const std::string shell = Tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"});
  // The kernel lists child pids separated by blanks, and stol stops at the first character that is
  // no digit. A missing or empty list gives -1.
  const std::string children = ReadHostFile("/proc/" + std::to_string(std::stol(shell)) + "/task/" +
                                            std::to_string(std::stol(shell)) + "/children");
  return children.empty() ? -1 : static_cast<pid_t>(std::stol(children));
}

std::optional<int> TmuxTerminal::ExitStatus(double seconds) {
  const double end = Now() + seconds;
  for (;;) {
    const std::string status = ReadHostFile(status_);
    if (!status.empty()) return std::stoi(status);
    if (Now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace cw::test
