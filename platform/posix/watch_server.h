// The door's side of the system operator's watch (cwhost watch): a Unix socket for the node in
// the host directory's watch directory, and the watchers attached to it. Each watcher gets the
// local screen drawn for its own terminal by a renderer of its own (the whole screen when it
// attaches, then by difference, from the same screen model the local console draws), and its
// keys are the local keyboard's. A watcher costs the caller nothing: its output goes into a
// bounded buffer written without waiting, and a watcher that stops reading is dropped once the
// buffer is full. Everything waits in the door's one poll(); without watchers only the
// listening socket does, which costs nothing while nobody connects.
#pragma once

#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console_renderer.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"

namespace cw {

class WatchServer {
 public:
  // Watchers see `screen`, the local screen model.
  explicit WatchServer(const Screen& screen) : screen_(screen) {}
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;
  ~WatchServer();

  // Watchers at once; one more is told so and let go.
  static constexpr size_t kMostWatchers = 4;
  // What a watcher may have waiting to be sent before it counts as stopped.
  static constexpr size_t kMostPending = 64 * 1024;

  // Listens for the watchers of node `node` in the host directory `hostDir` (a Linux path).
  // Whatever stands at the socket's name (a socket a killed door left) is replaced: the
  // caller holds the node's lock. "" when listening, else why not (the watch is then off).
  std::string Listen(const std::string& hostDir, int node);
  bool listening() const { return listener_ >= 0; }

  // The descriptors to wait on, appended to `fds`; HandleReady takes what poll() said of them
  // (the same entries, from `first` on).
  void AddPollFds(std::vector<pollfd>& fds) const;
  void HandleReady(const std::vector<pollfd>& fds, size_t first);
  // The next key a watcher typed, or "".
  std::string TakeKey();
  bool KeyWaiting() const { return !keys_.empty(); }
  // Draws what changed for every watcher.
  void Draw();
  // The visit ended with `status`: each watcher is drawn the last frame and told, then let go;
  // the socket goes.
  void End(int status);

 private:
  struct Watcher {
    int fd = -1;
    ConsoleRenderer renderer;
    ConsoleSize size;
    bool sized = false;
    std::string received;
    std::string pending;  // to send
  };
  void Accept();
  // Reads what the watcher sent; false when it is gone.
  bool Read(Watcher& watcher);
  // Queues a packet and sends what it can; false when the watcher must go (it stopped
  // reading, or it is gone).
  bool Send(Watcher& watcher, const std::string& packet);
  bool Write(Watcher& watcher);
  bool DrawFor(Watcher& watcher);
  void StopListening();
  // Tells the ending signals which watchers are between two messages.
  void NoteAtRest() const;

  const Screen& screen_;
  int listener_ = -1;
  int directory_ = -1;  // the watch directory, held open
  std::string socketName_;
  unsigned long socketInode_ = 0;
  // Who may watch besides root: the door's user, or, for a door run as root on a board another
  // user owns, that user.
  unsigned boardUser_ = 0;
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::vector<std::string> keys_;  // a vector takes no memory before its first key
};

}  // namespace cw
