/*
 * Starts a program in a forked child with its descriptors, environment and user arranged as the
 * options say, then talks to it through pseudo-terminal masters and an optional error pipe. Output
 * is collected only when a method calls Drain, which appends what is waiting to one buffer per
 * source; the waiting methods search or return those buffers. The exit status is taken once, by
 * Running or Wait, and kept in `status_`, which from then on marks the child as reaped.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "tests/support/faketime.h"

extern char** environ;

namespace cw::test {

namespace {

double Now() {
  using namespace std::chrono;
  // The steady clock keeps the deadlines right when the system time is set during a wait.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is waiting on `fd` into `out`; false at end of input.
bool ReadInto(int fd, std::string& out) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // Nothing waiting and an interrupted call are not the end. Other errors are, such as the EIO
  // that Linux gives on a master once every slave descriptor is closed.
  return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Reads what is waiting on the pipe `fd` into `out`, and closes it (-1) at its end.
void ReadPipeInto(int& fd, std::string& out) {
  if (fd < 0) return;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    ::close(fd);
    // From here on Drain leaves the pipe out of its poll and errorOutput stops waiting for it.
    fd = -1;
  }
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, RunOptions options) {
  // Both terminals are prepared before the fork, so the settings noted are those the program
  // finds.
  if (options.console) {
    console_.emplace();
    consoleAtStart_ = PrepareTerminal(console_->slave(), *options.console);
  }
  lineAtStart_ = PrepareTerminal(line_.slave(), options.lineStart);
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Split at the first '=' only, since a value may hold more: "A=b=c" gives the name "A" and the
    // value "b=c".
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Whatever terminal the tests run in is not the caller's: a program gets a TERM only when
  // the test names one.
  env.erase("TERM");
  if (!options.lineVariable.empty()) {
    env[options.lineVariable] = options.line == LineOn::kStdio ? "stdio"
                                : options.line == LineOn::kFd3 ? "fd:3"
                                                               : line_.slavePath();
  }
  // Applied after the line variable and after TERM was dropped, so a test can replace the one and
  // bring back the other.
  for (const auto& [key, value] : options.env) env[key] = value;
  if (!options.faketime.empty()) AddFaketime(env, options.faketime);
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : env) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only when the vector is complete; a later push_back could move the strings
  // and leave them dangling.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  if (options.user) {
    if (::geteuid() != 0) throw std::runtime_error("running a program as another user needs root");
    if (::fchown(line_.slave(), *options.user, *options.user) != 0) {
      throw std::runtime_error("cannot hand the line to the user");
    }
  }
  int errorPipe[2] = {-1, -1};
  // With close-on-exec the program keeps only the copy that dup2 makes as descriptor 2.
  if (options.errors == ErrorsTo::kCapture && ::pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();
    const int devnull = ::open("/dev/null", O_RDWR);
    int in = devnull, out = devnull;
    // The new session above has no controlling terminal yet, which is what lets the console become
    // it.
    if (console_) {
      in = out = console_->slave();
      ::ioctl(in, TIOCSCTTY, 0);
    }
    if (!options.outputTo.empty()) out = ::open(options.outputTo.c_str(), O_WRONLY);
    const int lent = options.lentLine >= 0 ? options.lentLine : line_.slave();
    // Comes after `outputTo`, so a line on standard input and output wins over that file.
    if (options.line == LineOn::kStdio) in = out = lent;
    int errors = console_ ? console_->slave() : devnull;
    if (options.errors == ErrorsTo::kCapture) errors = errorPipe[1];
    if (options.errors == ErrorsTo::kLine) errors = lent;
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errors, 2);
    if (options.line == LineOn::kFd3) ::dup2(lent, 3);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.user) {
      const unsigned id = *options.user;
      // Groups go first and the user last: once the user is changed, the process may no longer
      // have the right to change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 ||
          ::setresuid(id, id, id) != 0) {
        ::_exit(126);
      }
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The test keeps the line's slave end open only when the program opens it by path, so
  // that a hang-up (closing the master) is seen by the program alone.
  if (options.line != LineOn::kDevicePath) line_.CloseSlave();
  // With the test's copy closed, the console's slave end is held by the program's side alone.
  if (console_) console_->CloseSlave();
  if (options.errors == ErrorsTo::kCapture) {
    ::close(errorPipe[1]);
    stderr_ = errorPipe[0];
    ::fcntl(stderr_, F_SETFL, ::fcntl(stderr_, F_GETFL) | O_NONBLOCK);
  }
}

ProgramRun::~ProgramRun() {
  // A child already reaped is not signalled, because its number may belong to another process by
  // then.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (stderr_ >= 0) ::close(stderr_);
}

void ProgramRun::Drain(double seconds) {
  pollfd fds[3];
  nfds_t count = 0;
  if (line_.master() >= 0) fds[count++] = {line_.master(), POLLIN, 0};
  if (console_ && console_->master() >= 0) fds[count++] = {console_->master(), POLLIN, 0};
  if (stderr_ >= 0) fds[count++] = {stderr_, POLLIN, 0};
  if (count == 0) return;
  // Seconds become milliseconds, so 0.05 waits up to 50 and 0 only looks. A timeout or an
  // interrupted poll leaves the buffers as they are.
  if (::poll(fds, count, static_cast<int>(seconds * 1000)) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    // A hang-up is read too, since output may still be waiting behind it and the pipe's end shows
    // only in a read.
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    if (fds[i].fd == line_.master()) {
      ReadInto(line_.master(), lineOutput_);
    } else if (fds[i].fd == stderr_) {
      ReadPipeInto(stderr_, errorOutput_);
    } else {
      ReadInto(console_->master(), consoleOutput_);
    }
  }
}

bool ProgramRun::WaitFor(std::string& output, std::string_view text, double seconds, size_t from) {
  const auto arrived = [&] {
    return output.size() >= from && output.find(text, from) != std::string::npos;
  };
  const double end = Now() + seconds;
  while (!arrived()) {
    if (Now() >= end) return false;
    // Asked before reading: if the program had ended by now, the reads that follow come after its
    // last write. Asked afterwards, output sent between the read and the end could be missed.
    const bool running = Running();
    Drain(0.05);
    if (!running && !arrived()) {
      Drain(0.05);
      return arrived();
    }
  }
  return true;
}

bool ProgramRun::WaitForLine(std::string_view text, double seconds, size_t from) {
  return WaitFor(lineOutput_, text, seconds, from);
}

bool ProgramRun::WaitForConsole(std::string_view text, double seconds, size_t from) {
  return WaitFor(consoleOutput_, text, seconds, from);
}

const std::string& ProgramRun::errorOutput() {
  Drain(0);
  // Once the program has ended, the rest of the pipe is there to be read.
  if (!Running()) {
    // The limit matters when a process the program left behind still holds the pipe open, so that
    // its end does not come.
    const double end = Now() + 5;
    while (stderr_ >= 0 && Now() < end) {
      pollfd p{stderr_, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) ReadPipeInto(stderr_, errorOutput_);
    }
  }
  return errorOutput_;
}

const std::string& ProgramRun::lineOutput() {
  Drain(0);
  return lineOutput_;
}

const std::string& ProgramRun::consoleOutput() {
  Drain(0);
  return consoleOutput_;
}

void ProgramRun::SendLine(std::string_view bytes) {
  if (::write(line_.master(), bytes.data(), bytes.size()) < 0) {
    throw std::runtime_error("write to the line failed");
  }
}

void ProgramRun::SendConsole(std::string_view bytes) {
  if (!console_ || ::write(console_->master(), bytes.data(), bytes.size()) < 0) {
    throw std::runtime_error("write to the console failed");
  }
}

void ProgramRun::HangUp() {
  // What has arrived is read first, because nothing can be read from the line once its master is
  // closed.
  Drain(0);
  line_.CloseMaster();
}

termios ProgramRun::ConsoleSettings() const {
  return SettingsThroughMaster(console_ ? console_->master() : -1, "console");
}

termios ProgramRun::LineSettings() const {
  return SettingsThroughMaster(line_.master(), "line");
}

bool ProgramRun::Running() {
  if (status_) return false;
  int status;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // Exit code 3 gives 3, and an end by signal 9 gives 137. Kept because waitpid reports a
    // child's end only once.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int ProgramRun::Wait(double seconds) {
  const double end = Now() + seconds;
  while (Running()) {
    if (Now() >= end) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
      status_ = 128 + SIGKILL;
      break;
    }
    // Reading goes on during the wait; a program blocked on a full terminal or pipe would not get
    // to its end.
    Drain(0.02);
  }
  Drain(0);
  return *status_;
}

}  // namespace cw::test
