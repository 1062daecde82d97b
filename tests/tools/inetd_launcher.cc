// Stands in for inetd (a "nowait" stream service) or a systemd socket unit with Accept=yes in
// the board-recipe tests: listens on a loopback port, takes one connection, and runs the
// command with the connected socket as its standard input and output, as those launchers
// hand a raw telnet socket to the service.
//
//   inetd_launcher PORT_FILE [--stderr-to-socket] -- PROGRAM [ARG...]
//
// The port it listens on is written to PORT_FILE once it listens. Standard error stays
// where the launcher's is (systemd's StandardError=journal, say), or, with
// --stderr-to-socket, is the socket too, as inetd gives it. Ends with the command's status.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "inetd_launcher: %s: %s\n", what, std::strerror(errno));
  return 125;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  if (next >= argc) return Fail("no port file");
  const std::string portFile = argv[next++];
  bool stderrToSocket = false;
  if (next < argc && std::string(argv[next]) == "--stderr-to-socket") {
    stderrToSocket = true;
    ++next;
  }
  if (next >= argc || std::string(argv[next]) != "--" || next + 1 >= argc) {
    std::fprintf(stderr, "usage: inetd_launcher PORT_FILE [--stderr-to-socket] -- PROGRAM...\n");
    return 2;
  }
  std::vector<char*> command(argv + next + 1, argv + argc);
  command.push_back(nullptr);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return Fail("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return Fail("bind");
  if (::listen(listener, 1) != 0) return Fail("listen");
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return Fail("getsockname");
  {
    // Written whole under another name first, so that the test never reads half a number.
    const std::string partial = portFile + ".partial";
    std::ofstream(partial) << ntohs(address.sin_port) << "\n";
    if (std::rename(partial.c_str(), portFile.c_str()) != 0) return Fail("rename");
  }

  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return Fail("accept");
  const pid_t pid = ::fork();
  if (pid < 0) return Fail("fork");
  if (pid == 0) {
    ::dup2(connection, 0);
    ::dup2(connection, 1);
    if (stderrToSocket) ::dup2(connection, 2);
    ::execv(command[0], command.data());
    std::perror("inetd_launcher: exec");
    ::_exit(127);
  }
  ::close(connection);
  ::close(listener);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail("waitpid");
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
