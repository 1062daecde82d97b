#include "tools/cwhost/link_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime_error.h"
#include "tools/cwhost/usage_error.h"

namespace cw {

namespace {

constexpr char kProgramName[] = "CWRIGHT1.EXE";

[[noreturn]] void Fail(const std::string& what, const std::string& hostPath, int err) {
  throw RuntimeError(ErrorNumberForErrno(err, true), what, hostPath, std::strerror(err));
}

// Gives the link just made at `temporary` the owner and group of the directory `dir` it is
// in (run as root on a board of another user's), on the link itself: opened without being
// followed, and only when it is a link. 0 or the errno value of the failure.
int GiveToDirectoryOwner(const std::string& temporary, const struct stat& dir) {
  const int fd = ::open(temporary.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat link {};
  int err = 0;
  if (::fstat(fd, &link) != 0) {
    err = errno;
  } else if (!S_ISLNK(link.st_mode)) {
    err = EEXIST;
  } else if ((link.st_uid != dir.st_uid || link.st_gid != dir.st_gid) &&
             ::fchownat(fd, "", dir.st_uid, dir.st_gid, AT_EMPTY_PATH) != 0) {
    err = errno;
  }
  ::close(fd);
  return err;
}

// What stands at a path, without following a link there.
std::string Describe(const struct stat& st, const std::string& linkTarget) {
  if (S_ISLNK(st.st_mode)) return "a link to " + linkTarget;
  if (S_ISDIR(st.st_mode)) return "a directory";
  return "a file";
}

std::string LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return "";
  target.resize(static_cast<size_t>(n));
  return target;
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(dir, dir, errno);
  const bool synced = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!synced) Fail(dir, dir, err);
}

}  // namespace

std::string LinkProgram(PosixFileSystem& files, const std::string& moduleDir,
                        const std::string& door, bool replace) {
  std::string dosDir = moduleDir;
  if (dosDir.empty() || (dosDir.back() != '\\' && dosDir.back() != '/')) dosDir += '\\';
  const std::string dosName = dosDir + kProgramName;
  const std::string dir = files.HostPath(dosDir.substr(0, dosDir.size() - 1));
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw UsageError("the module directory " + dosDir + " (" + dir +
                     ") does not exist: give the directory that cwsetup registered");
  }
  const struct stat dirStatus = st;
  const std::string path = files.HostPath(dosName);
  if (::access(door.c_str(), X_OK) != 0) {
    throw UsageError("the door " + door + " is not there to link to: install cwright1 beside " +
                     "cwhost");
  }

  bool existed = false;
  if (::lstat(path.c_str(), &st) == 0) {
    existed = true;
    const std::string target = LinkTarget(path);
    if (S_ISLNK(st.st_mode) && target == door) return path + " already links to " + door;
    if (S_ISDIR(st.st_mode)) {
      throw UsageError(path + " is a directory: move it away first");
    }
    if (!replace) {
      throw UsageError(path + " already exists (" + Describe(st, target) +
                       "): cwhost link-program --force replaces it");
    }
  } else if (errno != ENOENT) {
    Fail(dosName, path, errno);
  }

  // A fresh name beside the target: symlink() never follows or replaces what stands at its
  // name, so a planted entry there only makes it try the next name.
  const std::string base = dir + "/." + kProgramName + "." + std::to_string(::getpid());
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = base + "." + std::to_string(attempt);
    if (::symlink(door.c_str(), temporary.c_str()) == 0) break;
    if (errno != EEXIST || attempt >= 100) Fail(dosName, path, errno);
  }
  if (::geteuid() == 0) {
    if (const int err = GiveToDirectoryOwner(temporary, dirStatus); err != 0) {
      ::unlink(temporary.c_str());
      Fail(dosName, path, err);
    }
  }
  // Where nothing stood, nothing that appears there meanwhile is replaced either.
  const unsigned flags = existed ? 0 : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), flags) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    if (err == EEXIST) throw UsageError(path + " appeared meanwhile: run the command again");
    Fail(dosName, path, err);
  }
  SyncDirectory(dir);
  return "linked " + path + " -> " + door;
}

}  // namespace cw
