#include "tools/cwhost/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "platform/basic_text.h"
#include "platform/console_renderer.h"
#include "platform/file_system.h"
#include "platform/key_decoder.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/watch_protocol.h"
#include "platform/report_text.h"
#include "tools/cwhost/host_start.h"

namespace cw {

namespace {

constexpr char kLeaveKey = 0x1d;  // Ctrl-]
constexpr int kEscapeWaitMillis = 40;
// How long the terminal may take to have room for the bytes that give it back.
constexpr int kRestoreWaitMillis = 1000;

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gEnding = 0;

void OnResize(int) {
  gResized = 1;
}
void OnEnding(int sig) {
  gEnding = sig;
}

// Writes `bytes` on the terminal; a signal that ends the watch stops the write, so that a
// terminal that no longer takes output (a stalled session) cannot hold the watch.
void WriteToTerminal(const std::string& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0 && gEnding == 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// The operator's terminal, raw while the watch runs and given back on every way out.
class WatchTerminal {
 public:
  WatchTerminal() {
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    raw_ = true;
    termios settings = saved_;
    cfmakeraw(&settings);
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  }
  ~WatchTerminal() { GiveBack(); }
  WatchTerminal(const WatchTerminal&) = delete;
  WatchTerminal& operator=(const WatchTerminal&) = delete;
  bool raw() const { return raw_; }
  // Writes a frame the door sent.
  void Draw(const std::string& frame) {
    drawn_ = true;
    WriteToTerminal(frame);
  }
  // Colours and cursor back (when anything was drawn), then the settings. False when the
  // terminal took no output for a while (a stalled session): it gets its settings back all
  // the same, and nothing more should be written on it.
  bool GiveBack() {
    if (given_) return takesOutput_;
    given_ = true;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    takesOutput_ = !drawn_ || ::poll(&out, 1, kRestoreWaitMillis) > 0;
    if (drawn_ && takesOutput_) {
      const int ending = gEnding;
      gEnding = 0;  // the restore's own few bytes go out even after an ending signal
      WriteToTerminal(ConsoleRenderer::Restore());
      if (ending != 0) gEnding = ending;
    }
    if (raw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    return takesOutput_;
  }

 private:
  termios saved_{};
  bool raw_ = false;
  bool drawn_ = false;
  bool given_ = false;
  bool takesOutput_ = true;
};

// The signals that end the watch, and a resize, noted for the loop.
class WatchSignals {
 public:
  WatchSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnEnding;  // no SA_RESTART: poll() sees EINTR
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
      ::sigaction(sig, &action, &previous_[Index(sig)]);
    action.sa_handler = OnResize;
    ::sigaction(SIGWINCH, &action, &previous_[3]);
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~WatchSignals() {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
      ::sigaction(sig, &previous_[Index(sig)], nullptr);
    ::sigaction(SIGWINCH, &previous_[3], nullptr);
  }
  WatchSignals(const WatchSignals&) = delete;
  WatchSignals& operator=(const WatchSignals&) = delete;

 private:
  static int Index(int sig) { return sig == SIGTERM ? 0 : sig == SIGHUP ? 1 : 2; }
  struct sigaction previous_[4]{};
};

std::string SizePacket() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return WatchSizePacket(25, 80);
  }
  return WatchSizePacket(size.ws_row, size.ws_col);
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    // A door that takes no keys (a stopped one) cannot hold a watch its operator ends.
    if (n < 0 && errno == EINTR && gEnding == 0) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Connects to the socket `name` in the watch directory `dir`; the descriptor, or -1 with
// errno.
int Connect(int dir, const std::string& dirPath, const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  for (const std::string& path :
       {"/proc/self/fd/" + std::to_string(dir) + "/" + name, dirPath + "/" + name}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) continue;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno != ENOENT || path.rfind("/proc/", 0) != 0 || ::access("/proc/self/fd", F_OK) == 0)
      break;  // only a missing /proc sends it on to the full path
  }
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

// Connects to node's socket `name` in the watch directory `dirPath`, entered without following
// a link; the descriptor, or -1 with errno.
int ConnectToNode(const std::string& dirPath, const std::string& name) {
  const int dir = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int socket = dir >= 0 ? Connect(dir, dirPath, name) : -1;
  const int err = errno;
  if (dir >= 0) ::close(dir);
  errno = err;
  return socket;
}

// The process listening at the other end of `socket` (the door); 0 when the kernel cannot say
// (a door in another process namespace).
pid_t DoorAt(int socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer.pid : 0;
}

}  // namespace

int WatchNode(PosixFileSystem& files, const WatchOptions& options, Reporter& said,
              Reporter& errors) {
  std::string hostDir = TrimRight(options.hostDir);
  if (hostDir.empty() || (hostDir.back() != '\\' && hostDir.back() != '/')) hostDir += '\\';
  const std::string lockDir = DirectoryOf(files.HostPath(hostDir + std::string(kLockFileName)));
  const std::string dirPath = lockDir + "/" + std::string(kWatchDirectory);
  const std::string name = WatchSocketName(options.node);
  const std::string where = EscapeForReport(dirPath + "/" + name);
  const std::string node = "node " + NumberText(options.node);

  int socket = ConnectToNode(dirPath, name);
  const int err = errno;
  if (socket < 0) {
    if (err == EACCES || err == EPERM) {
      errors.Report("cannot watch " + node + ": only the door's own user and root may (" + where +
                    ": " + std::strerror(err) + ")");
    } else {
      errors.Report("no door is running on " + node + " of " + EscapeForReport(hostDir) +
                    " (nothing listens at " + where + ")");
    }
    return 1;
  }

  WatchSignals signals;
  WatchTerminal terminal;
  KeyDecoder decoder;
  std::string received;
  std::optional<int> ended;
  std::string refused;
  bool left = false;
  bool hungUp = false;  // the terminal went away without a signal saying so
  // A send that fails means the door closed its end; what it said before (a refusal, the
  // visit's end) is still read, up to the end of the stream.
  bool gone = false;
  bool heard = false;  // the door sent something on this connection
  const pid_t door = DoorAt(socket);
  bool closed = !SendAll(socket, SizePacket());
  while (!ended && refused.empty() && !left && !hungUp && gEnding == 0) {
    if (gone) {
      // The door lets go of a watcher that fell far behind (a stopped watch, a stalled
      // terminal) and goes on. Attached to that same door again, the watch goes on from the
      // whole screen; a door that is no longer there (or another door's visit) ends the watch.
      const int again = heard && door > 0 ? ConnectToNode(dirPath, name) : -1;
      if (again < 0 || DoorAt(again) != door) {
        if (again >= 0) ::close(again);
        break;
      }
      ::close(socket);
      socket = again;
      received.clear();
      gone = heard = false;
      closed = !SendAll(socket, SizePacket());
      continue;
    }
    if (gResized) {
      gResized = 0;
      closed = closed || !SendAll(socket, SizePacket());
      continue;
    }
    pollfd fds[2] = {{socket, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = terminal.raw() ? 2 : 1;
    const int ready = ::poll(fds, count, decoder.Partial() ? kEscapeWaitMillis : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) decoder.Flush();  // an Esc alone
    if (fds[0].revents) {
      char buffer[8192];
      const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
      if (n <= 0 && !(n < 0 && errno == EINTR)) gone = true;
      if (n > 0) {
        received.append(buffer, static_cast<size_t>(n));
        heard = true;
      }
      if (WatchMessageTooLong(received)) gone = true;
      while (const std::optional<WatchParsed> message = TakeWatchMessage(received)) {
        if (message->type == WatchMessage::kFrame) {
          terminal.Draw(message->body);
        } else if (message->type == WatchMessage::kEnd && !message->body.empty()) {
          ended = static_cast<uint8_t>(message->body[0]);
        } else if (message->type == WatchMessage::kRefused) {
          refused = message->body;
        }
      }
    }
    if (count > 1 && fds[1].revents) {
      char bytes[256];
      const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      // Nothing to read from a terminal that says it is ready: it hung up (one that is not
      // the watch's controlling terminal sends no SIGHUP).
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) hungUp = true;
      for (ssize_t i = 0; i < n && !left; ++i) {
        if (bytes[i] == kLeaveKey) {
          left = true;
        } else {
          decoder.Feed(bytes[i]);
        }
      }
    }
    for (std::string key = decoder.TakeKey(); !key.empty() && !closed; key = decoder.TakeKey()) {
      closed = !SendAll(socket, WatchPacket(WatchMessage::kKey, key));
    }
  }
  ::close(socket);
  // The closing line is not written on a terminal that takes no output: it would hold the
  // watch there; the exit status still says how the watch ended.
  const bool takesOutput = terminal.GiveBack();
  auto say = [&](Reporter& to, const std::string& line) {
    if (takesOutput) to.Report(line);
  };
  if (gEnding != 0) {
    const int sig = gEnding;
    gEnding = 0;
    say(said, "left the watch of " + node + " on signal " + std::to_string(sig));
    return 128 + sig;
  }
  if (hungUp) {
    say(said, "left the watch of " + node + ": its terminal hung up");
    return 128 + SIGHUP;
  }
  if (!refused.empty()) {
    say(errors, "cannot watch " + node + ": " + EscapeForReport(refused));
    return 1;
  }
  if (left) {
    say(said, "left the watch of " + node + "; the door goes on");
    return 0;
  }
  if (ended) {
    const std::string meaning = DoorOutcome(*ended);
    say(said, "the visit on " + node + " ended with status " + std::to_string(*ended) +
                  (meaning.empty() ? "" : ": " + meaning));
    return 0;
  }
  // Killed outright, or its last words did not fit where a watcher who fell behind waits.
  say(errors, "the door on " + node + " went away without saying how its visit ended");
  return 1;
}

}  // namespace cw
