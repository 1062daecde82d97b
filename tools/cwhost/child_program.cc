#include "tools/cwhost/child_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace cw {

namespace {

constexpr std::array<int, 4> kPassedOn = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile sig_atomic_t child = 0;

void PassOn(int signal) {
  if (child > 0) ::kill(static_cast<pid_t>(child), signal);
}

// Keeps the spawn attributes for one start and frees them on every way out.
class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attr_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace

std::string ProgramBesideThisOne(const std::string& name) {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<size_t>(n) >= self.size()) {
    throw ChildProgramError(127, "cannot tell where cwhost is installed (/proc/self/exe: " +
                                     std::string(std::strerror(errno)) + ")");
  }
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + name;
}

int RunChildProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // Blocked until the child's number is known, so that none is lost in between. A signal
  // that this program was started ignoring stays ignored, for the child too.
  sigset_t passedOn;
  sigemptyset(&passedOn);
  for (const int signal : kPassedOn) sigaddset(&passedOn, signal);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &passedOn, &before);
  struct sigaction passOn {};
  passOn.sa_handler = PassOn;
  sigemptyset(&passOn.sa_mask);
  std::array<struct sigaction, kPassedOn.size()> previous{};
  for (size_t i = 0; i < kPassedOn.size(); ++i) {
    ::sigaction(kPassedOn[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kPassedOn[i], &passOn, nullptr);
  }
  auto restore = [&] {
    child = 0;
    for (size_t i = 0; i < kPassedOn.size(); ++i) ::sigaction(kPassedOn[i], &previous[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
  };

  // The program starts with the signal mask this program had, and (as at every exec) with
  // the signals this program catches at their defaults.
  SpawnAttributes attributes;
  ::posix_spawnattr_setsigmask(attributes.get(), &before);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK);

  std::fflush(nullptr);  // nothing of ours buffered goes out after the program's own output
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, path.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (error != 0) {
    restore();
    const int status = error == ENOENT || error == ENOTDIR ? 127 : 126;
    std::string message = "cannot run " + path + ": " + std::strerror(error);
    if (error == ENOEXEC)
      message += " (not a Linux program: a DOS program needs the board's DOS emulator)";
    throw ChildProgramError(status, message);
  }
  child = pid;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);

  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      restore();
      throw ChildProgramError(126, "lost " + path + ": " + std::strerror(errno));
    }
  }
  restore();
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return WEXITSTATUS(wstatus);
}

}  // namespace cw
