// The door's side of the watch on real Unix sockets: the messages, the socket's place and
// modes, a watcher's frames and keys, and that a watcher who stops reading is let go without
// the door ever waiting for it.
#include "platform/posix/watch_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

#include "platform/posix/watch_protocol.h"
#include "tests/support/printable.h"
#include "tests/support/temp_dir.h"

namespace cw {
namespace {

using test::TempDir;

TEST(WatchProtocol, MessagesAreTakenWholeAndInOrder) {
  std::string received = WatchPacket(WatchMessage::kFrame, "ab") + WatchSizePacket(25, 80);
  const std::string size = WatchSizePacket(25, 80);
  EXPECT_EQ(size, std::string("S\x04\x00\x00\x00\x19\x00\x50\x00", 9));
  received += size.substr(0, 3);  // the start of a third

  std::optional<WatchParsed> first = TakeWatchMessage(received);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, WatchMessage::kFrame);
  EXPECT_EQ(first->body, "ab");
  std::optional<WatchParsed> second = TakeWatchMessage(received);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->type, WatchMessage::kSize);
  EXPECT_EQ(second->body, std::string("\x19\x00\x50\x00", 4));
  EXPECT_FALSE(TakeWatchMessage(received));  // incomplete: waits for the rest
  EXPECT_EQ(received, size.substr(0, 3));
  EXPECT_FALSE(WatchMessageTooLong(received));

  std::string huge = std::string("F") + std::string("\x01\x00\x20\x00", 4);  // 2 MB
  EXPECT_TRUE(WatchMessageTooLong(huge));
  EXPECT_FALSE(TakeWatchMessage(huge));
}

// A watcher's end of the socket, as cwhost watch connects it.
class Watcher {
 public:
  explicit Watcher(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Watcher() { ::close(fd_); }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Reads what is waiting without blocking; false once the door closed its end.
  bool Read() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        received_.append(buffer, static_cast<size_t>(n));
        continue;
      }
      return n < 0;
    }
  }
  std::optional<WatchParsed> Next() { return TakeWatchMessage(received_); }
  void Shrink(int bytes) { ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

// Runs the door's side once: polls its descriptors for up to `millis` and handles them.
void Serve(WatchServer& server, int millis = 50) {
  std::vector<pollfd> fds;
  server.AddPollFds(fds);
  if (::poll(fds.data(), fds.size(), millis) > 0) server.HandleReady(fds, 0);
}

class WatchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server_.Listen(host_.path(), 3), "");
    socket_ = host_ / "CWRIGHT.W/W3";
  }
  // Connects a watcher, tells its size, and takes the whole screen it is drawn.
  std::unique_ptr<Watcher> Attach() {
    auto watcher = std::make_unique<Watcher>(socket_);
    EXPECT_TRUE(watcher->connected());
    Serve(server_);  // accepted
    watcher->Send(WatchSizePacket(25, 80));
    Serve(server_);  // sized, and drawn
    watcher->Read();
    return watcher;
  }

  TempDir host_;
  Screen screen_;
  WatchServer server_{screen_};
  std::string socket_;
};

TEST_F(WatchServerTest, TheSocketIsTheDoorsUsersAloneAndGoesWithTheVisit) {
  struct stat dir {};
  struct stat socket {};
  ASSERT_EQ(::lstat((host_ / "CWRIGHT.W").c_str(), &dir), 0);
  ASSERT_EQ(::lstat(socket_.c_str(), &socket), 0);
  EXPECT_TRUE(S_ISDIR(dir.st_mode));
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0777, 0700u);
  server_.End(0);
  EXPECT_FALSE(test::HostFileExists(socket_));
}

TEST_F(WatchServerTest, AWatcherIsDrawnTheScreenTypesKeysAndIsToldTheEnd) {
  screen_.WriteLine("Hello, watcher");
  std::unique_ptr<Watcher> watcher = Attach();
  std::optional<WatchParsed> frame = watcher->Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, WatchMessage::kFrame);
  EXPECT_NE(frame->body.find("\x1b[2J"), std::string::npos) << test::Printable(frame->body);
  EXPECT_NE(frame->body.find("Hello, watcher"), std::string::npos);

  // Only what changed is drawn next.
  screen_.WriteLine("second line");
  server_.Draw();
  watcher->Read();
  frame = watcher->Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body.find("\x1b[2J"), std::string::npos) << test::Printable(frame->body);
  EXPECT_EQ(frame->body.find("Hello, watcher"), std::string::npos);
  EXPECT_NE(frame->body.find("second line"), std::string::npos);

  watcher->Send(WatchPacket(WatchMessage::kKey, "E") +
                WatchPacket(WatchMessage::kKey, std::string("\0\x48", 2)));
  Serve(server_);
  EXPECT_EQ(server_.TakeKey(), "E");
  EXPECT_EQ(server_.TakeKey(), std::string("\0\x48", 2));  // an extended key: up
  EXPECT_EQ(server_.TakeKey(), "");

  server_.End(4);
  EXPECT_FALSE(watcher->Read());  // let go
  frame = watcher->Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, WatchMessage::kEnd);
  EXPECT_EQ(frame->body, std::string(1, '\x04'));
}

TEST_F(WatchServerTest, AWatcherWhoStopsReadingIsLetGoAndTheDoorNeverWaits) {
  std::unique_ptr<Watcher> stalled = Attach();
  stalled->Shrink(4096);
  std::unique_ptr<Watcher> reading = Attach();
  double slowest = 0;
  for (int i = 0; i < 2000; ++i) {
    // The whole screen changes every time: a frame of some kilobytes.
    screen_.SetColour(i % 16, (i / 16) % 8);
    for (int row = 0; row < 24; ++row) screen_.WriteLine(std::string(79, 'A' + i % 26));
    const auto begun = std::chrono::steady_clock::now();
    server_.Draw();
    Serve(server_, 0);
    slowest = std::max(
        slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    reading->Read();
    while (reading->Next()) {
    }
  }
  EXPECT_LT(slowest, 0.5);
  EXPECT_FALSE(stalled->Read());  // it was let go: what was sent, then the end of the stream
  EXPECT_TRUE(reading->Read());   // the other one is still watching
}

TEST_F(WatchServerTest, OneWatcherTooManyIsToldWhyAndLetGo) {
  std::vector<std::unique_ptr<Watcher>> watchers;
  for (size_t i = 0; i < WatchServer::kMostWatchers; ++i) watchers.push_back(Attach());
  Watcher extra(socket_);
  ASSERT_TRUE(extra.connected());
  Serve(server_);
  EXPECT_FALSE(extra.Read());
  std::optional<WatchParsed> refusal = extra.Next();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->type, WatchMessage::kRefused);
  EXPECT_EQ(refusal->body, "4 watchers are watching this node already");
}

TEST(WatchServerListen, ReplacesTheSocketAKilledDoorLeft) {
  TempDir host;
  ASSERT_EQ(::mkdir((host / "CWRIGHT.W").c_str(), 0700), 0);
  {
    // A socket nobody listens at any more, as a door killed outright leaves it.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (host / "CWRIGHT.W/W1").c_str());
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(left);
  }
  Screen screen;
  WatchServer server(screen);
  ASSERT_EQ(server.Listen(host.path(), 1), "");
  Watcher watcher(host / "CWRIGHT.W/W1");
  EXPECT_TRUE(watcher.connected());
}

TEST(WatchServerListen, APlantedLinkIsNeverFollowedAndTurnsTheWatchOff) {
  TempDir host;
  TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (host / "CWRIGHT.W").c_str()), 0);
  Screen screen;
  WatchServer server(screen);
  const std::string why = server.Listen(host.path(), 1);
  EXPECT_EQ(why, host.path() + "/CWRIGHT.W is a symbolic link, which the watch never follows");
  EXPECT_FALSE(server.listening());
  EXPECT_FALSE(test::HostFileExists(elsewhere / "W1"));
}

}  // namespace
}  // namespace cw
