#include "platform/posix/watch_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/ending_signals.h"
#include "platform/posix/watch_protocol.h"

namespace cw {

namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

// Binds `fd` to `path`; 0 or the errno value of the failure.
int Bind(int fd, const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

}  // namespace

WatchServer::~WatchServer() {
  for (const auto& watcher : watchers_) ::close(watcher->fd);
  watchers_.clear();
  NoteAtRest();
  StopListening();
}

std::string WatchServer::Listen(const std::string& hostDir, int node) {
  StopListening();
  const std::string dirPath = hostDir + "/" + std::string(kWatchDirectory);
  // A board its group plays (the host directory is the group's to write, as a board of
  // root's with the BBS users' group is): the watch directory is the group's to enter as well,
  // as the lock file is its to open, so that a door of any of its users can listen there,
  // whoever made it first. Elsewhere only this user may enter it. Each socket in it stays
  // its owner's alone.
  struct stat host {};
  const bool hostKnown = ::stat(hostDir.c_str(), &host) == 0;
  const bool shared = hostKnown && (host.st_mode & S_IWGRP) != 0;
  const mode_t wanted = shared ? 0770 : 0700;
  // Never followed when it is a link; one of another user's is not used unless the board's
  // group shares it. Made the first time.
  auto openDirectory = [&] {
    return ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  };
  bool made = false;
  directory_ = openDirectory();
  if (directory_ < 0 && errno == ENOENT) {
    made = ::mkdir(dirPath.c_str(), wanted) == 0;
    if (!made && errno != EEXIST) return "cannot make " + dirPath + ": " + Reason(errno);
    directory_ = openDirectory();
  }
  if (directory_ < 0) {
    const int err = errno;
    struct stat planted {};
    if (::lstat(dirPath.c_str(), &planted) == 0 && S_ISLNK(planted.st_mode)) {
      return dirPath + " is a symbolic link, which the watch never follows";
    }
    return "cannot open " + dirPath + ": " + Reason(err);
  }
  struct stat dir {};
  if (::fstat(directory_, &dir) != 0) {
    const std::string why = Reason(errno);
    StopListening();
    return "cannot look at " + dirPath + ": " + why;
  }
  const uid_t me = ::geteuid();
  // Run as root on a board of another user's, the directory and the socket belong to that
  // user, as every file root makes there, and that user may watch too.
  const bool adopt = me == 0 && hostKnown && host.st_uid != 0;
  boardUser_ = adopt ? host.st_uid : me;
  if (adopt && (made || dir.st_uid == 0)) {
    if (::fchown(directory_, host.st_uid, host.st_gid) == 0) {
      dir.st_uid = host.st_uid;
      dir.st_gid = host.st_gid;
    }
  }
  if (shared && dir.st_gid != host.st_gid && (dir.st_uid == me || me == 0) &&
      ::fchown(directory_, static_cast<uid_t>(-1), host.st_gid) == 0) {
    dir.st_gid = host.st_gid;
  }
  const bool groupsOwn = shared && dir.st_gid == host.st_gid && (dir.st_mode & 0777) == 0770;
  if (dir.st_uid != me && me != 0 && !groupsOwn) {
    StopListening();
    return dirPath + " belongs to another user";
  }
  // Closed to everyone else (and, on a shared board, open to the group) where this door may
  // change it; one of the group's made by another user is used as it is.
  const bool right = shared ? (dir.st_mode & 0777) == 0770 : (dir.st_mode & 077) == 0;
  if (!right && (dir.st_uid == me || me == 0)) {
    if (::fchmod(directory_, (shared ? dir.st_mode & S_ISGID : 0) | wanted) != 0) {
      const std::string why = Reason(errno);
      StopListening();
      return dirPath + " may be entered by others and cannot be closed to them: " + why;
    }
  }

  socketName_ = WatchSocketName(node);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) {
    const std::string why = Reason(errno);
    StopListening();
    return "cannot make a socket: " + why;
  }
  // Through the directory's own descriptor: short whatever the host directory's length (a
  // socket's path has room for 107 bytes), and never anywhere but in the directory checked.
  const std::string viaDirectory =
      "/proc/self/fd/" + std::to_string(directory_) + "/" + socketName_;
  auto bind = [&] {
    int err = Bind(listener_, viaDirectory);
    if (err == ENOENT) err = Bind(listener_, dirPath + "/" + socketName_);  // no /proc
    return err;
  };
  int err = bind();
  if (err == EADDRINUSE) {
    // What a killed door left at the name goes: this door holds the node.
    if (::unlinkat(directory_, socketName_.c_str(), 0) != 0 && errno != ENOENT) {
      const std::string why = Reason(errno);
      StopListening();
      return "cannot remove what stands at " + dirPath + "/" + socketName_ + ": " + why;
    }
    err = bind();
  }
  // The socket for its owner alone too, besides the directory's keeping everyone else out.
  if (err == 0 && ::fchmodat(directory_, socketName_.c_str(), 0700, 0) != 0) err = errno;
  if (err == 0 && adopt &&
      ::fchownat(directory_, socketName_.c_str(), host.st_uid, host.st_gid, AT_SYMLINK_NOFOLLOW) !=
          0) {
    err = errno;
  }
  if (err == 0 && ::listen(listener_, static_cast<int>(kMostWatchers)) != 0) err = errno;
  struct stat bound {};
  if (err == 0 && ::fstatat(directory_, socketName_.c_str(), &bound, AT_SYMLINK_NOFOLLOW) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::close(listener_);
    listener_ = -1;
    StopListening();
    return "cannot listen at " + dirPath + "/" + socketName_ + ": " + Reason(err);
  }
  socketInode_ = bound.st_ino;
  return "";
}

void WatchServer::StopListening() {
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
    struct stat named {};
    if (::fstatat(directory_, socketName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == socketInode_ && S_ISSOCK(named.st_mode)) {
      ::unlinkat(directory_, socketName_.c_str(), 0);
    }
  }
  if (directory_ >= 0) ::close(directory_);
  directory_ = -1;
}

void WatchServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
  for (const auto& watcher : watchers_) {
    const short events = static_cast<short>(POLLIN | (watcher->pending.empty() ? 0 : POLLOUT));
    fds.push_back({watcher->fd, events, 0});
  }
}

void WatchServer::HandleReady(const std::vector<pollfd>& fds, size_t first) {
  // The entries as AddPollFds made them; a watcher dropped on the way is skipped.
  for (size_t i = first; i < fds.size(); ++i) {
    const pollfd& entry = fds[i];
    if (entry.revents == 0) continue;
    if (entry.fd == listener_) {
      Accept();
      continue;
    }
    for (size_t w = 0; w < watchers_.size(); ++w) {
      Watcher& watcher = *watchers_[w];
      if (watcher.fd != entry.fd) continue;
      bool keep = true;
      if (entry.revents & (POLLIN | POLLHUP | POLLERR)) keep = Read(watcher);
      if (keep && (entry.revents & POLLOUT)) keep = Write(watcher);
      if (!keep) {
        ::close(watcher.fd);
        watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(w));
      }
      break;
    }
  }
  NoteAtRest();
}

void WatchServer::NoteAtRest() const {
  int fds[kMostNotedWatchers];
  size_t count = 0;
  for (const auto& watcher : watchers_) {
    if (watcher->pending.empty() && count < kMostNotedWatchers) fds[count++] = watcher->fd;
  }
  NoteWatchersAtRest(fds, count);
}

void WatchServer::Accept() {
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  // Only the door's own user (or the board's, for a door run as root) and root; the
  // directory already keeps everyone else out.
  ucred peer{};
  socklen_t length = sizeof peer;
  std::string refusal;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
      (peer.uid != ::geteuid() && peer.uid != 0 && peer.uid != boardUser_)) {
    refusal = "only the door's own user and root may watch this node";
  } else if (watchers_.size() >= kMostWatchers) {
    refusal = std::to_string(kMostWatchers) + " watchers are watching this node already";
  }
  if (!refusal.empty()) {
    const std::string packet = WatchPacket(WatchMessage::kRefused, refusal);
    (void)!::send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
    return;
  }
  auto watcher = std::make_unique<Watcher>();
  watcher->fd = fd;
  watchers_.push_back(std::move(watcher));
}

bool WatchServer::Read(Watcher& watcher) {
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::recv(watcher.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      watcher.received.append(buffer, static_cast<size_t>(n));
      if (WatchMessageTooLong(watcher.received)) return false;
      continue;
    }
    if (n == 0) return false;  // the watcher left
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return false;
  }
  while (const std::optional<WatchParsed> message = TakeWatchMessage(watcher.received)) {
    if (message->type == WatchMessage::kSize && message->body.size() == 4) {
      auto at = [&](size_t i) {
        return static_cast<uint8_t>(message->body[i]) |
               (static_cast<uint8_t>(message->body[i + 1]) << 8);
      };
      watcher.size = {at(0), at(2)};
      watcher.sized = true;
      watcher.renderer.Invalidate();  // drawn whole at the new size
      if (!DrawFor(watcher)) return false;
    } else if (message->type == WatchMessage::kKey && !message->body.empty() &&
               message->body.size() <= 2) {
      keys_.push_back(message->body);
    }
  }
  return true;
}

bool WatchServer::Send(Watcher& watcher, const std::string& packet) {
  if (watcher.pending.size() + packet.size() > kMostPending) return false;  // it stopped reading
  watcher.pending += packet;
  return Write(watcher);
}

bool WatchServer::Write(Watcher& watcher) {
  while (!watcher.pending.empty()) {
    const ssize_t n = ::send(watcher.fd, watcher.pending.data(), watcher.pending.size(),
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      watcher.pending.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);  // room later, or gone
  }
  return true;
}

bool WatchServer::DrawFor(Watcher& watcher) {
  if (!watcher.sized) return true;
  const std::string frame = watcher.renderer.Frame(screen_, watcher.size);
  return frame.empty() || Send(watcher, WatchPacket(WatchMessage::kFrame, frame));
}

std::string WatchServer::TakeKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.erase(keys_.begin());
  return key;
}

void WatchServer::Draw() {
  for (size_t w = 0; w < watchers_.size();) {
    if (DrawFor(*watchers_[w])) {
      ++w;
    } else {
      ::close(watchers_[w]->fd);
      watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(w));
    }
  }
  NoteAtRest();
}

void WatchServer::End(int status) {
  const std::string end =
      WatchPacket(WatchMessage::kEnd, std::string(1, static_cast<char>(status)));
  for (const auto& watcher : watchers_) {
    if (DrawFor(*watcher)) Send(*watcher, end);
    ::close(watcher->fd);
  }
  watchers_.clear();
  NoteAtRest();
  keys_.clear();
  StopListening();
}

}  // namespace cw
