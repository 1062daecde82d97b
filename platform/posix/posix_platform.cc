#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/basic_text.h"
#include "platform/dos_path.h"
#include "platform/report_text.h"
#include "platform/uart.h"

namespace cw {

namespace {

// What a signal handler needs to hand the terminal back. A process has one platform, so
// this lives here, set once the keyboard is switched to raw mode.
struct SignalRestore {
  volatile sig_atomic_t keyboardSaved = 0;
  termios keyboard;
  volatile sig_atomic_t lineSaved = 0;  // a terminal lent as the caller's line
  int lineFd = -1;
  termios line;
  volatile sig_atomic_t consoleDrawn = 0;
  char bytes[64];
  size_t length = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t lineOpen = 0;  // SIGHUP is then the caller hanging up
  volatile sig_atomic_t lockHeld = 0;  // the serial device's lock file, removed at the end
  char lockPath[256];
  int exclusiveFd = -1;  // a device opened exclusively, released at the end
};
SignalRestore gRestore;

void WriteAllTo(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void OnEndingSignal(int sig) {
  if (sig == SIGHUP && gRestore.lineOpen) {
    // The caller hung up: the door ends through its carrier-lost way out, which the waits
    // and the carrier check see.
    PosixLine::NoteHangUpSignal();
    return;
  }
  if (gRestore.consoleDrawn) WriteAllTo(STDOUT_FILENO, gRestore.bytes, gRestore.length);
  if (gRestore.keyboardSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.keyboard);
  if (gRestore.lineSaved) ::tcsetattr(gRestore.lineFd, TCSANOW, &gRestore.line);
  if (gRestore.lockHeld) ::unlink(gRestore.lockPath);
  if (gRestore.exclusiveFd >= 0) ::ioctl(gRestore.exclusiveFd, TIOCNXCL);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnResize(int) {
  gRestore.resized = 1;
}

int TimeoutMillis(std::optional<double> timeout) {
  if (!timeout) return -1;
  if (*timeout <= 0) return 0;
  const double ms = -FloorValue(-*timeout * 1000.0);  // rounded up: never wake early
  return ms > 86400000.0 ? 86400000 : static_cast<int>(ms);
}

constexpr int kEscapeWaitMillis = 40;

// The size of the terminal on standard output; 80x25 when it does not say.
ConsoleSize QueryConsoleSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return {};
  }
  return {size.ws_row, size.ws_col};
}

}  // namespace

PosixPlatform::PosixPlatform(PosixProgram program) : program_(program) {
  ::signal(SIGPIPE, SIG_IGN);  // a caller gone shows as EPIPE, not as death by signal
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
  action.sa_handler = OnResize;
  ::sigaction(SIGWINCH, &action, nullptr);

  const std::string restore = ConsoleRenderer::Restore();
  gRestore.length = std::min(restore.size(), sizeof gRestore.bytes);
  std::memcpy(gRestore.bytes, restore.data(), gRestore.length);

  // The door's caller may be on standard input and output; then nothing of the local
  // screen may ever reach them, not even before the drop file has named the line.
  const bool door = program_ == PosixProgram::kDoor;
  consoleOn_ = ::isatty(STDOUT_FILENO) != 0 && !(door && IsAConfiguredLine(STDOUT_FILENO));
  keyboardOn_ = ::isatty(STDIN_FILENO) != 0 && !(door && IsAConfiguredLine(STDIN_FILENO));
  int mode = 0;
  speakerOn_ = consoleOn_ && ::ioctl(STDOUT_FILENO, KDGETMODE, &mode) == 0;
  if (consoleOn_) consoleSize_ = QueryConsoleSize();
}

PosixPlatform::~PosixPlatform() {
  Restore();
  // From here the line's own end releases the device.
  gRestore.lockHeld = 0;
  gRestore.exclusiveFd = -1;
}

void PosixPlatform::Restore() {
  if (restored_) return;
  line_.Flush();
  if (consoleOn_) {
    Render();  // the last frame: what the program left on the screen stays visible
    const std::string bytes = ConsoleRenderer::Restore();
    WriteAllTo(STDOUT_FILENO, bytes.data(), bytes.size());
  }
  restored_ = true;
  gRestore.consoleDrawn = 0;
  if (keyboardRaw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.keyboard);
  gRestore.keyboardSaved = 0;
  keyboardRaw_ = false;
  gRestore.lineSaved = 0;
  line_.RestoreSettings();
}

void PosixPlatform::Render() {
  if (!consoleOn_ || restored_) return;
  if (gRestore.resized) {
    gRestore.resized = 0;
    consoleSize_ = QueryConsoleSize();
    renderer_.Invalidate();  // drawn whole again at the new size
  }
  const std::string frame = renderer_.Frame(screen_, consoleSize_);
  if (frame.empty()) return;
  gRestore.consoleDrawn = 1;
  WriteAllTo(STDOUT_FILENO, frame.data(), frame.size());
}

void PosixPlatform::StartKeyboard() {
  if (!keyboardOn_ || keyboardRaw_ || restored_) return;
  termios settings;
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
    keyboardOn_ = false;
    return;
  }
  gRestore.keyboard = settings;
  gRestore.keyboardSaved = 1;
  cfmakeraw(&settings);
  // Keep output processing when the keyboard's terminal is also the screen's, so that
  // messages written after the screen stays readable.
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  keyboardRaw_ = true;
}

LocalTime PosixPlatform::Now() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The door asks for the time at every piece of text it sends; the local time of a second
  // is worked out once.
  if (now.tv_sec != nowSecond_) {
    tm local;
    ::localtime_r(&now.tv_sec, &local);
    nowLocal_.year = local.tm_year + 1900;
    nowLocal_.month = local.tm_mon + 1;
    nowLocal_.day = local.tm_mday;
    nowLocal_.hour = local.tm_hour;
    nowLocal_.minute = local.tm_min;
    nowLocal_.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    nowSecond_ = now.tv_sec;
  }
  LocalTime t = nowLocal_;
  t.microsecond = static_cast<int>(now.tv_nsec / 1000);
  return t;
}

void PosixPlatform::Sleep(double seconds) {
  line_.Flush();
  Render();
  if (!(seconds > 0)) return;
  const double whole = FloorValue(seconds);
  timespec left{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixPlatform::PumpKeyboard() {
  StartKeyboard();
  if (!keyboardOn_) return;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int wait = decoder_.Partial() ? kEscapeWaitMillis : 0;
    if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) keyboardOn_ = false;  // the console went away
      decoder_.Flush();
      return;
    }
    char data[256];
    const ssize_t n = ::read(STDIN_FILENO, data, sizeof data);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      keyboardOn_ = false;
      decoder_.Flush();
      return;
    }
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(data[i]);
    if (!decoder_.Partial()) return;
  }
}

std::string PosixPlatform::ReadKey() {
  std::string key = decoder_.TakeKey();
  if (!key.empty()) return key;
  PumpKeyboard();
  return decoder_.TakeKey();
}

Wake PosixPlatform::WaitForInput(std::optional<double> timeout) {
  line_.Flush();
  Render();
  StartKeyboard();
  if (decoder_.HasKey()) return Wake::kKey;
  if (line_.isOpen() && line_.Buffered()) return Wake::kLineInput;
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (line_.isOpen() && line_.hungUp()) return Wake::kLineHangUp;
    pollfd fds[2];
    nfds_t count = 0;
    int keyboardIndex = -1, lineIndex = -1;
    if (keyboardOn_) {
      keyboardIndex = static_cast<int>(count);
      fds[count++] = {STDIN_FILENO, POLLIN, 0};
    }
    if (line_.inputFd() >= 0) {
      lineIndex = static_cast<int>(count);
      fds[count++] = {line_.inputFd(), POLLIN, 0};
    }
    std::optional<double> left = timeout;
    if (timeout) {
      timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      left = *timeout -
             (static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9);
    }
    const int ready = ::poll(fds, count, TimeoutMillis(left));
    if (ready < 0) {
      if (errno == EINTR) {
        Render();  // a resize: draw again, then go on waiting
        continue;
      }
      return Wake::kTimeout;
    }
    if (ready == 0) return Wake::kTimeout;
    if (keyboardIndex >= 0 && fds[keyboardIndex].revents) {
      PumpKeyboard();
      if (decoder_.HasKey()) return Wake::kKey;
    }
    if (lineIndex >= 0 && fds[lineIndex].revents) {
      if (fds[lineIndex].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        line_.MarkHungUp();
        return Wake::kLineHangUp;
      }
      return Wake::kLineInput;
    }
  }
}

void PosixPlatform::OpenLine(int comPort, int64_t speed) {
  line_.Open(comPort, speed);
  linePort_ = comPort;
  gRestore.lineOpen = 1;
  if (const std::string& lock = line_.lockPath();
      !lock.empty() && lock.size() < sizeof gRestore.lockPath) {
    std::memcpy(gRestore.lockPath, lock.c_str(), lock.size() + 1);
    gRestore.lockHeld = 1;
  }
  if (::isatty(line_.terminalFd()) && !line_.savedSettings()) {
    gRestore.exclusiveFd = line_.terminalFd();  // a device the door opened itself
  }
  if (line_.savedSettings()) {
    gRestore.line = *line_.savedSettings();
    gRestore.lineFd = line_.terminalFd();
    gRestore.lineSaved = 1;
  }
  // The caller's own line is never the local screen or keyboard.
  if (line_.Is(STDOUT_FILENO)) consoleOn_ = speakerOn_ = false;
  if (line_.Is(STDIN_FILENO)) keyboardOn_ = false;
  if (!line_.warning().empty()) Report("cwright1: warning: " + line_.warning());
}

uint8_t PosixPlatform::PortIn(uint16_t address) {
  const int port = ComPortForAddress(address);
  if (port == 0 || port != linePort_) return 0;
  return address == UartForComPort(port).modemStatus ? line_.ModemStatus() : line_.ModemControl();
}

void PosixPlatform::PortOut(uint16_t address, uint8_t value) {
  const int port = ComPortForAddress(address);
  if (port != 0 && port == linePort_ && address == UartForComPort(port).modemControl) {
    line_.SetModemControl(value);
  }
}

bool PosixPlatform::DriveAssigned(char drive) {
  const char* value = std::getenv(DriveVariable(drive).c_str());
  return value != nullptr && *value != '\0';
}

bool PosixPlatform::ReportsToSystemLog() {
  if (program_ != PosixProgram::kDoor) return false;
  // A closed standard error loses the report; a descriptor 2 that the line took over
  // would hand it to the caller.
  if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return true;
  return line_.Is(STDERR_FILENO) || IsAConfiguredLine(STDERR_FILENO);
}

void PosixPlatform::Report(std::string_view text) {
  const bool toLog = ReportsToSystemLog();
  if (toLog) ::openlog("cwright1", LOG_PID, LOG_USER);
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    const std::string line = EscapeForReport(text.substr(start, end - start));
    if (toLog) {
      ::syslog(LOG_ERR, "%s", line.c_str());
    } else {
      const std::string out = line + "\n";
      WriteAllTo(STDERR_FILENO, out.data(), out.size());
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (toLog) ::closelog();
}

void PosixPlatform::Tone(double hz, double seconds) {
  if (speakerOn_ && hz > 0) {
    ::ioctl(STDOUT_FILENO, KIOCSOUND, static_cast<int>(1193180.0 / hz));
  }
  Sleep(seconds);
  if (speakerOn_) ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

}  // namespace cw
