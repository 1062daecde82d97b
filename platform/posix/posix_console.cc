#include "platform/posix/posix_console.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/ending_signals.h"
#include "platform/posix/line_name.h"
#include "platform/posix/posix_caller_line.h"

namespace cw {

namespace {

constexpr int kEscapeWaitMillis = 40;

// The size of the terminal on standard output; 80x25 when it does not say.
ConsoleSize QueryConsoleSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return {};
  }
  return {size.ws_row, size.ws_col};
}

void WriteAll(int fd, const std::string& bytes) {
  WriteAllTo(fd, bytes.data(), bytes.size());
}

}  // namespace

PosixConsole::PosixConsole(PosixProgram program, const PosixCallerLine* line, Reporter* warnings)
    : line_(line), warnings_(warnings) {
  InstallEndingSignals();
  NoteConsoleRestore(ConsoleRenderer::Restore());
  // The door's caller may be on standard input and output; then nothing of the local
  // screen may ever reach them, not even before the drop file has named the line.
  const bool door = program == PosixProgram::kDoor;
  consoleOn_ = ::isatty(STDOUT_FILENO) != 0 && !(door && IsAConfiguredLine(STDOUT_FILENO));
  keyboardOn_ = ::isatty(STDIN_FILENO) != 0 && !(door && IsAConfiguredLine(STDIN_FILENO));
  int mode = 0;
  speakerOn_ = consoleOn_ && ::ioctl(STDOUT_FILENO, KDGETMODE, &mode) == 0;
  if (consoleOn_) size_ = QueryConsoleSize();
}

PosixConsole::~PosixConsole() {
  Restore();
}

void PosixConsole::FollowLine() {
  if (lineSeen_ || line_ == nullptr || !line_->opened()) return;
  lineSeen_ = true;
  // The caller's own line is never the local screen or keyboard (asked only of what is still
  // either: each question costs the system calls that compare the two).
  if (consoleOn_ && line_->Is(STDOUT_FILENO)) consoleOn_ = speakerOn_ = false;
  if (keyboardOn_ && line_->Is(STDIN_FILENO)) keyboardOn_ = false;
}

bool PosixConsole::Shown() {
  FollowLine();
  return consoleOn_;
}

bool PosixConsole::HasKeyboard() {
  FollowLine();
  return keyboardOn_;
}

bool PosixConsole::CanSound() {
  FollowLine();
  return speakerOn_ && !restored_;
}

void PosixConsole::OfferWatch(const std::string& hostDir, int node) {
  if (const std::string why = watch_.Listen(hostDir, node); !why.empty() && warnings_ != nullptr) {
    warnings_->Report("cwright1: warning: node " + std::to_string(node) +
                      " cannot be watched: " + why);
  }
}

void PosixConsole::EndWatch(int status) {
  watch_.End(status);
}

void PosixConsole::Render() {
  FollowLine();
  watch_.Draw();
  if (!consoleOn_ || restored_) return;
  if (TakeResize()) {
    size_ = QueryConsoleSize();
    renderer_.Invalidate();  // drawn whole again at the new size
  }
  const std::string frame = renderer_.Frame(screen_, size_);
  if (frame.empty()) return;
  NoteConsoleDrawn(true);
  WriteAll(STDOUT_FILENO, frame);
}

void PosixConsole::Restore() {
  if (restored_) return;
  FollowLine();
  if (consoleOn_) {
    Render();  // the last frame: what the program left on the screen stays visible
    WriteAll(STDOUT_FILENO, ConsoleRenderer::Restore());
  }
  restored_ = true;
  NoteConsoleDrawn(false);
  if (keyboardRaw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &keyboardSettings_);
  NoteKeyboardSettings(nullptr);
  keyboardRaw_ = false;
}

void PosixConsole::StartKeyboard() {
  FollowLine();
  if (!keyboardOn_ || keyboardRaw_ || restored_) return;
  termios settings;
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) {
    keyboardOn_ = false;
    return;
  }
  keyboardSettings_ = settings;
  NoteKeyboardSettings(&keyboardSettings_);
  cfmakeraw(&settings);
  // Keep output processing when the keyboard's terminal is also the screen's, so that
  // messages written after the screen stays readable.
  settings.c_oflag |= OPOST | ONLCR;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  keyboardRaw_ = true;
}

int PosixConsole::keyboardFd() {
  StartKeyboard();
  return keyboardOn_ ? STDIN_FILENO : -1;
}

void PosixConsole::PumpKeyboard() {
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

std::string PosixConsole::ReadKey() {
  std::string key = decoder_.TakeKey();
  if (!key.empty()) return key;
  PumpKeyboard();
  key = decoder_.TakeKey();
  return key.empty() ? watch_.TakeKey() : key;
}

}  // namespace cw
