// Another user of the board's machine: one who may read the host files (mode 0644 is usual)
// but is not trusted. A process of a spare user that takes every lock a reader can take on
// the files given, and holds them until it is destroyed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cw::test {

// A user number no account of the machine uses.
inline constexpr unsigned kSpareUser = 54321;

// Whether this test process may act as another user (it runs as root).
bool CanActAsAnotherUser();

// Gives `path` and everything below it to `user` (its group of the same number).
void GiveTo(const std::string& path, unsigned user);

class ReaderLocks {
 public:
  // Opens each file to read it as kSpareUser and takes a shared flock() and a read lock of
  // fcntl() on the whole of it. Returns once all are tried.
  explicit ReaderLocks(const std::vector<std::string>& files);
  ~ReaderLocks();
  ReaderLocks(const ReaderLocks&) = delete;
  ReaderLocks& operator=(const ReaderLocks&) = delete;

  // For each file, in order: "locked", or why not ("open: Permission denied").
  const std::vector<std::string>& results() const { return results_; }

 private:
  pid_t pid_ = -1;
  std::vector<std::string> results_;
};

}  // namespace cw::test
