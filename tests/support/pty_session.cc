/*
 * Gives end-to-end tests what they need around a real program: finding it in the build, temporary
 * directories and host files, pseudo-terminals, and a run that feeds the program and collects its
 * output. The run's constructor prepares the terminals, environment and error pipe before forking,
 * and the child only wires descriptors and executes. Afterwards Drain moves waiting bytes into one
 * buffer per source whenever a method asks for or waits on output. Running and Wait share
 * `status_`, which is set once the child has been reaped, and the destructor kills a child that
 * has none.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace cw::test {

namespace {

double Now() {
  using namespace std::chrono;
  // Steady time, so a change of the system clock neither shortens nor stretches a wait.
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
  // EAGAIN is the usual answer of a non-blocking descriptor with nothing waiting, so it does not
  // count as the end.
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
    // The caller's variable is changed through the reference, so the closed number is neither
    // polled nor closed again.
    fd = -1;
  }
}

// A terminal's settings as the program finds them: raw, or cooked as a login terminal is
// (line editing, echo, signals).
termios StartSettings(int fd, bool cooked) {
  termios settings;
  ::tcgetattr(fd, &settings);
  // Without `cooked` the terminal stays as Pty opened it, which is raw. After a change the
  // settings are read again, so the result is what the terminal really took.
  if (cooked) {
    settings.c_iflag |= ICRNL | IXON;
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    ::tcsetattr(fd, TCSANOW, &settings);
    ::tcgetattr(fd, &settings);
  }
  return settings;
}

// A pseudo-terminal's master reports the settings of its slave side.
termios SettingsOf(int master, const char* what) {
  termios settings{};
  // A negative descriptor stands for a missing or closed terminal and ends in the same exception
  // as a failed read.
  if (master < 0 || ::tcgetattr(master, &settings) != 0) {
    throw std::runtime_error(std::string("no ") + what + " to read the settings of");
  }
  return settings;
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
  // The directories are tried in this order, and the first one holding an executable of that name
  // wins.
  for (const char* dir : {"/door/", "/setup/", "/tools/", "/bench/"}) {
    const std::string path = std::string(CW_BINARY_DIR) + dir + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  throw std::runtime_error("program not built: " + name);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cwtest.XXXXXX").string();
  // mkdtemp writes the name it chose over the X's in the string itself, so `pattern` is the real
  // path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing file system errors out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened gives an empty string, the same as an empty file; HostFileExists
  // tells the two apart.
  content << in.rdbuf();
  return content.str();
}

void WriteHostFile(const std::string& path, std::string_view content) {
  // Parent directories are made first, since opening a stream for writing creates the file but not
  // its directory.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool HostFileExists(const std::string& path) {
  // F_OK asks only for existence, so a directory counts too, and a symbolic link is followed.
  return ::access(path.c_str(), F_OK) == 0;
}

Pty::Pty() {
  char name[256];
  termios settings;
  std::memset(&settings, 0, sizeof settings);
  cfmakeraw(&settings);
  // Passing the raw settings here means there is no moment at which the slave would echo or edit
  // lines.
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
  // Marks the end as closed: Drain skips a negative master, and a second call does nothing.
  master_ = -1;
}

void Pty::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

std::string FaketimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  // The constructor of ProgramRun turns the empty result into an exception when a test asks for a
  // faked time.
  return "";
}

ProgramRun::ProgramRun(const std::string& program, RunOptions options) {
  // The console exists only on request; without it the child falls back to /dev/null.
  if (options.consolePty) {
    console_.emplace();
    consoleAtStart_ = StartSettings(console_->slave(), options.consoleCooked);
  }
  lineAtStart_ = StartSettings(line_.slave(), options.lineCooked);
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  if (!options.lineVariable.empty()) {
    // Standard input and output come first: with both flags set the variable says "stdio", though
    // descriptor 3 is still wired in the child.
    env[options.lineVariable] = options.lineOnStdio ? "stdio"
                                : options.lineAsFd3 ? "fd:3"
                                                    : line_.slavePath();
  }
  // The test's own entries replace inherited ones and the line variable, but the clock settings
  // below are written after them.
  for (const auto& [key, value] : options.env) env[key] = value;
  if (!options.faketime.empty()) {
    const std::string library = FaketimeLibrary();
    if (library.empty()) throw std::runtime_error("libfaketime is not installed");
    env["LD_PRELOAD"] = library;
    env["FAKETIME"] = options.faketime;
    env["FAKETIME_NO_CACHE"] = "1";
    // The sanitizer runtime wants to come first; libfaketime only wraps clock calls.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0:" + env["ASAN_OPTIONS"];
  }
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : env) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  // `envStrings` must not grow from here on, as execve gets pointers into its strings.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int errorPipe[2] = {-1, -1};
  // Both ends are close-on-exec, so the program does not inherit the read end or a second write
  // end.
  if (options.captureStderr && ::pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();
    const int devnull = ::open("/dev/null", O_RDWR);
    int in = devnull, out = devnull;
    // Taking the console as controlling terminal needs a session leader without one, which setsid
    // has just made of the child.
    if (console_) {
      in = out = console_->slave();
      ::ioctl(in, TIOCSCTTY, 0);
    }
    // Replaces the console for input and output only; standard error still goes to the pipe, the
    // console or /dev/null.
    if (options.lineOnStdio) in = out = line_.slave();
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errorPipe[1] >= 0 ? errorPipe[1] : console_ ? console_->slave() : devnull, 2);
    if (options.lineAsFd3) ::dup2(line_.slave(), 3);
    // Leaves through _exit, so the copied test process runs no exit handlers and flushes no
    // inherited buffers. Status 126 means the directory could not be entered, 127 that the program
    // could not be executed.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The test keeps the line's slave end open only when the program opens it by path, so
  // that a hang-up (closing the master) is seen by the program alone.
  if (options.lineOnStdio || options.lineAsFd3) line_.CloseSlave();
  if (console_) console_->CloseSlave();
  if (options.captureStderr) {
    ::close(errorPipe[1]);
    // The read end is made non-blocking so that a read finding no data returns at once instead of
    // stalling the test.
    stderr_ = errorPipe[0];
    ::fcntl(stderr_, F_SETFL, ::fcntl(stderr_, F_GETFL) | O_NONBLOCK);
  }
}

ProgramRun::~ProgramRun() {
  // Killing alone would leave a zombie, so the child is waited for as well; one with a status was
  // reaped earlier.
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (stderr_ >= 0) ::close(stderr_);
}

void ProgramRun::Drain(double seconds) {
  // Room for the three possible sources: the line, the console and the error pipe. Closed or
  // absent ones are left out, so `count` may be smaller.
  pollfd fds[3];
  nfds_t count = 0;
  if (line_.master() >= 0) fds[count++] = {line_.master(), POLLIN, 0};
  if (console_ && console_->master() >= 0) fds[count++] = {console_->master(), POLLIN, 0};
  if (stderr_ >= 0) fds[count++] = {stderr_, POLLIN, 0};
  if (count == 0) return;
  if (::poll(fds, count, static_cast<int>(seconds * 1000)) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    // POLLHUP can come without POLLIN when the other side has closed, and the read is then what
    // finds the end.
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
    // The whole buffer from `from` is searched each time, so a text that arrives split over two
    // reads is still found.
    return output.size() >= from && output.find(text, from) != std::string::npos;
  };
  const double end = Now() + seconds;
  while (!arrived()) {
    if (Now() >= end) return false;
    // The order matters: a program seen as ended here has written its last bytes before the Drain
    // that follows, so they are not lost to a race.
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
    // Normally the loop stops when the pipe's end sets `stderr_` to -1. The five seconds bound it
    // if a surviving descendant keeps the write end open.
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
  // Saves the output that has arrived so far; after the close Drain no longer polls the line.
  Drain(0);
  line_.CloseMaster();
}

termios ProgramRun::ConsoleSettings() const {
  // Without a console, -1 makes SettingsOf throw instead of reading some other terminal.
  return SettingsOf(console_ ? console_->master() : -1, "console");
}

termios ProgramRun::LineSettings() const {
  return SettingsOf(line_.master(), "line");
}

bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

bool ProgramRun::Running() {
  if (status_) return false;
  int status;
  // WNOHANG returns at once; a result equal to the child's number means it has ended and is now
  // reaped.
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // An exit with 2 is kept as 2, a death by signal 15 as 143.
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
    // Keeps emptying the terminals and the pipe, because a program stuck writing to a full one
    // could not finish.
    Drain(0.02);
  }
  Drain(0);
  // Set on both ways out of the loop: by Running when the child ended, or by the kill at the
  // deadline.
  return *status_;
}

}  // namespace cw::test
