// The door started as inetd or a systemd socket unit starts a telnet service: a loopback
// listener accepts one connection and hands the raw socket to cwright1 as its standard input
// and output (telnet:stdio) or as descriptor 3 (telnet:fd:3). The caller is a real telnet
// client, or a socket the test writes the protocol's bytes to itself.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/door_session.h"

namespace cw::test {

enum class SocketHandover { kStdio, kFd3 };

class SocketDoor {
 public:
  // Listens on a free loopback port. `sendBuffer`, when set, is the accepted socket's send
  // buffer, as a launcher may set it.
  SocketDoor(const HostNode& node, SocketHandover handover, std::string clock = kFastClock,
             std::optional<int> sendBuffer = std::nullopt);
  ~SocketDoor();
  SocketDoor(const SocketDoor&) = delete;
  SocketDoor& operator=(const SocketDoor&) = delete;

  int port() const { return port_; }
  // Accepts the caller who connected and starts the door on the connection.
  ProgramRun& Start();
  ProgramRun& run() { return *run_; }

 private:
  const HostNode& node_;
  SocketHandover handover_;
  std::string clock_;
  std::optional<int> sendBuffer_;
  int listener_ = -1;
  int port_ = 0;
  std::unique_ptr<ProgramRun> run_;
};

// A caller's end of a TCP connection to a SocketDoor, for bytes the test writes itself.
class RawCaller {
 public:
  // `receiveBuffer`, when set, is the socket's receive buffer (a small one makes a caller
  // who stops reading hold up the door sooner).
  explicit RawCaller(int port, std::optional<int> receiveBuffer = std::nullopt);
  // The caller's end of a connection made otherwise (a socket pair), which it then owns.
  struct Adopted {
    int fd;
  };
  explicit RawCaller(Adopted socket) : fd_(socket.fd) {}
  ~RawCaller();
  RawCaller(const RawCaller&) = delete;
  RawCaller& operator=(const RawCaller&) = delete;

  void Send(std::string_view bytes);
  // Sends `bytes` as TCP urgent data, as a telnet client sends its Synch: the last byte is
  // the urgent one.
  void SendUrgent(std::string_view bytes);
  // Reads until `text` has arrived after byte `from` of what was received, or `seconds`
  // have passed, or the door closed the connection; whether it arrived.
  bool WaitFor(std::string_view text, double seconds = 10, size_t from = 0);
  // Everything received so far (reads what is waiting).
  const std::string& Received();

 private:
  void Read(double seconds);
  int fd_ = -1;
  bool closed_ = false;  // the door closed its end
  std::string received_;
};

}  // namespace cw::test
