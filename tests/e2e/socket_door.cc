/*
 * Plays both ends of a loopback TCP connection through which a test talks to the door program. The
 * listener exists as soon as a SocketDoor is constructed, so a caller connects to its port first
 * and Start then accepts that connection and runs the program on it. RawCaller gathers what
 * arrives in one growing buffer, which its waits search, and remembers once the connection has
 * ended.
 */
#include "tests/e2e/socket_door.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace cw::test {

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

SocketDoor::SocketDoor(const HostNode& node, SocketHandover handover, std::string clock,
                       std::optional<int> sendBuffer)
    : node_(node), handover_(handover), clock_(std::move(clock)), sendBuffer_(sendBuffer) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  // Port 0 lets the kernel pick a free port; getsockname then reads back the one chosen, in
  // network byte order.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on the loopback interface");
  }
  port_ = ntohs(address.sin_port);
}

SocketDoor::~SocketDoor() {
  run_.reset();
  if (listener_ >= 0) ::close(listener_);
}

ProgramRun& SocketDoor::Start() {
  pollfd p{listener_, POLLIN, 0};
  // Ten seconds at most, so a test whose caller never connected fails here instead of blocking in
  // accept4.
  if (::poll(&p, 1, 10000) <= 0) throw std::runtime_error("no caller connected");
  const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) throw std::runtime_error("accept failed");
  // Set before the program starts, so the size already holds for its first output.
  if (sendBuffer_) ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &*sendBuffer_, sizeof(int));
  RunOptions options;
  options.args = {"/CPC:\\LORD\\IGM", "/N1"};
  options.env = {{"CHARMWRIGHT_DRIVE_C", node_.root()}};
  options.cwd = node_.root();
  options.faketime = clock_;
  options.errors = ErrorsTo::kCapture;
  options.line = handover_ == SocketHandover::kStdio ? LineOn::kStdio : LineOn::kFd3;
  options.lentLine = connection;
  options.env["CHARMWRIGHT_COM1"] =
      handover_ == SocketHandover::kStdio ? "telnet:stdio" : "telnet:fd:3";
  run_ = std::make_unique<ProgramRun>(BuiltProgram("cwright1"), options);
  ::close(connection);  // the door's alone, so that its end closes the connection
  return *run_;
}

RawCaller::RawCaller(int port, std::optional<int> receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  if (receiveBuffer) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &*receiveBuffer, sizeof(int));
  const sockaddr_in address = Loopback(port);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the door");
  }
}

RawCaller::~RawCaller() {
  if (fd_ >= 0) ::close(fd_);
}

void RawCaller::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the door has closed would raise SIGPIPE and
    // end the test program. A send may take only part of the bytes, so the loop goes on with the
    // rest.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send to the door failed");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void RawCaller::SendUrgent(std::string_view bytes) {
  const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_OOB | MSG_NOSIGNAL);
  // A partial send would mark an earlier byte as the urgent one, so it counts as a failure.
  if (n != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("urgent send failed");
}

void RawCaller::Read(double seconds) {
  if (closed_) return;
  pollfd p{fd_, POLLIN, 0};
  // Zero seconds only looks at what is already there; 0.05 waits up to 50 ms.
  if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return;
  char buffer[4096];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    received_.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    closed_ = true;
  }
}

bool RawCaller::WaitFor(std::string_view text, double seconds, size_t from) {
  const double end = Now() + seconds;
  for (;;) {
    // Looked for before the deadline and the closed flag, so text that came just before the door
    // hung up still counts.
    if (received_.size() >= from && received_.find(text, from) != std::string::npos) return true;
    if (Now() >= end || closed_) return false;
    Read(0.05);
  }
}

const std::string& RawCaller::Received() {
  Read(0);
  return received_;
}

}  // namespace cw::test
