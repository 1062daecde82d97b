/*
 * Forks a child that becomes kSpareUser, tries both locks on each file and reports one line per
 * file through a pipe, then sleeps so that its locks stay held. The constructor reads until the
 * pipe closes, which is after the last file was tried. The destructor kills and reaps the child,
 * and its locks go with it. Changing user needs privilege, so CanActAsAnotherUser is worth asking
 * first.
 */
#include "tests/support/co_tenant.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace cw::test {

bool CanActAsAnotherUser() {
  return ::geteuid() == 0;
}

void GiveTo(const std::string& path, unsigned user) {
  namespace fs = std::filesystem;
  if (::lchown(path.c_str(), user, user) != 0) throw std::runtime_error("cannot give " + path);
  // symlink_status does not follow links, so a link to a directory is given away itself but its
  // target is not walked.
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    if (::lchown(entry.path().c_str(), user, user) != 0) {
      throw std::runtime_error("cannot give " + entry.path().string());
    }
  }
}

ReaderLocks::ReaderLocks(const std::vector<std::string>& files) {
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(report[0]);
    // The groups go before the user: once the user id is no longer root's, the process may not
    // change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kSpareUser, kSpareUser, kSpareUser) != 0 ||
        ::setresuid(kSpareUser, kSpareUser, kSpareUser) != 0) {
      ::_exit(1);
    }
    std::string lines;
    for (const std::string& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        lines += std::string("open: ") + std::strerror(errno) + "\n";
        continue;
      }
      // Zeroed, l_start and l_len cover the whole file, as a length of 0 reaches to its end.
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        lines += std::string("flock: ") + std::strerror(errno) + "\n";
      } else if (::fcntl(fd, F_SETLK, &lock) != 0) {
        lines += std::string("fcntl: ") + std::strerror(errno) + "\n";
      } else {
        lines += "locked\n";
      }
    }
    (void)!::write(report[1], lines.data(), lines.size());
    ::close(report[1]);
    for (;;) ::pause();  // holding them
  }
  ::close(report[1]);
  // read() reports the end only when no write end is open, so the parent had to close its own
  // first.
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(report[0]);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    results_.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (results_.size() != files.size()) throw std::runtime_error("the reader could not start");
}

ReaderLocks::~ReaderLocks() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status;
  ::waitpid(pid_, &status, 0);
}

}  // namespace cw::test
