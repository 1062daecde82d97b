// Files, reached by DOS path texts (see dos_path.h). Failures throw RuntimeError with the
// error number of the condition, the DOS path, the Linux path it stands for and the
// system's reason.
//
// The operations that keep host files safe on a shared board are written once, here and in
// file_replacement.h, over a few primitives close to the system calls (open_file.h): reading
// a file from its start, appending a whole entry, replacing a file through a temporary file
// beside it, writing a record in place, and the locks a visit holds, all of them byte ranges
// of the programs' own lock file (lock_file.cc). The
// Linux file system implements the primitives with system calls; the scripted one keeps the
// files in memory and can fail any primitive or run a callback at it, so that the rules are
// tested without the system.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/open_file.h"

namespace cw {

class Replacement;

// A file open for reading from its start. Closed when destroyed.
class InputFile {
 public:
  InputFile(std::unique_ptr<OpenFile> file, std::string subject, std::string hostPath);
  // Reads through a file that someone else keeps open.
  InputFile(OpenFile& file, std::string subject, std::string hostPath);

  // Up to `size` bytes into `buffer`; 0 at the end of the file.
  size_t Read(char* buffer, size_t size);
  int64_t Length();
  const std::string& subject() const { return subject_; }
  const std::string& hostPath() const { return hostPath_; }

 private:
  std::unique_ptr<OpenFile> owned_;
  OpenFile& file_;
  std::string subject_;
  std::string hostPath_;
};

// A file open for reading and writing by position (fixed-length records). Nothing locks it:
// other programs may use the file at the same time (a visit holds its record through the
// lock file instead). Closed when destroyed.
class RandomAccessFile {
 public:
  RandomAccessFile(std::unique_ptr<OpenFile> file, std::string subject, std::string hostPath);

  int64_t Length();
  // Reads up to `size` bytes at `offset`; fewer at the end of the file.
  std::string ReadAt(int64_t offset, size_t size);
  // Writes all of `data` at `offset`, in place, and flushes it to the disk. Nothing else of
  // the file changes, also when the write fails: the file is never shortened. When the write
  // went through but the flush failed, the error's reason says that the data was written but
  // may not be on the disk.
  void WriteAt(int64_t offset, std::string_view data);
  // Closes the file; after a write, a failure the system kept back until now is a failure.
  void Close();

 private:
  std::unique_ptr<OpenFile> file_;
  std::string subject_;
  std::string hostPath_;
  bool written_ = false;
};

// A lock file as this program keeps it open: each lock file is opened once, and every span
// the program holds there is taken on that open file and given back by itself. The spans
// held are noted, so that the program never takes one twice: a second holder within the
// program is as busy as another program would be.
struct OpenLockFile {
  std::unique_ptr<OpenFile> file;
  std::set<std::pair<int64_t, int64_t>> held;  // (offset, length)
};

// A span of a lock file held until this is destroyed (the program's end releases it too).
class FileLock {
 public:
  FileLock(std::shared_ptr<OpenLockFile> lockFile, int64_t offset, int64_t length);
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Gives the span back early.
  void Release();
  // Takes it again, waiting `waitSeconds` at most; 0 or the errno value of the failure.
  int Retake(double waitSeconds);

 private:
  std::shared_ptr<OpenLockFile> lockFile_;
  int64_t offset_;
  int64_t length_;
  bool held_ = true;
};

enum class LockState {
  kHeld,         // this program holds the lock now
  kBusy,         // another program holds it
  kUnsupported,  // the file system has no such locks (a network file system without them)
};

struct LockAttempt {
  LockState state = LockState::kUnsupported;
  std::unique_ptr<FileLock> lock;  // while kHeld
};

// The programs' own lock file in a directory. Its byte ranges stand for what the programs
// hold there: a node for a visit, a player's record for a visit, and a file of the
// directory while one program appends to it or replaces it. Only the programs' user (and
// its group, where the directory is group-writable) may open it, so that nobody who can only
// read the host files can take a lock that stops a door: the shared data files themselves
// carry no lock.
inline constexpr std::string_view kLockFileName = "CWRIGHT.LCK";

struct LockSpan {
  int64_t offset = 0;
  int64_t length = 1;
};
// A node of the board (one door per node).
LockSpan NodeSpan(int node);
// The player of record `record` (from 1) in the directory's player file (one door per player).
LockSpan RecordSpan(int record);
// The file named `name` in the directory (one change at a time).
LockSpan FileSpan(std::string_view name);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The host path a DOS path stands for (existing or not).
  std::string HostPath(std::string_view path);
  // Whether a drive letter (in capitals) stands for a directory of its own; an unassigned
  // drive is the root directory (see dos_path.h).
  virtual bool DriveAssigned(char drive) = 0;
  bool FileExists(std::string_view path);

  // Opens an existing regular file to read it from its start (53 when it does not exist).
  std::unique_ptr<InputFile> OpenInput(std::string_view path);
  // The whole content of a small file the user names (cwhost's description files). Host
  // files are read line by line (text_file.h) or record by record, never whole.
  std::string ReadFile(std::string_view path);

  // Appends `bytes` as one entry, creating the file when missing: one write while this
  // program holds the file's span of its directory's lock file (waiting kLockWaitSeconds at
  // most; a file system without locks is written without). A failed append takes back its
  // own bytes only while the file still ends where they end, so that nothing another
  // program appended meanwhile is lost; a file this append created that holds nothing else
  // is removed again. A missing file appears with the entry already in it and on the disk,
  // so that no crash can leave it empty (see CreateFile). A link at the name is followed
  // only inside the board (see OpenExisting).
  void AppendFile(std::string_view path, std::string_view bytes);

  // Begins replacing `path` through the temporary file `temporaryPath` beside it (see
  // file_replacement.h for the steps and what a failure at each leaves).
  std::unique_ptr<Replacement> BeginReplace(std::string_view path, std::string_view temporaryPath);
  // Replaces a file's content in one go through TemporaryNameFor(path).
  void ReplaceFile(std::string_view path, std::string_view bytes);
  // The temporary file beside `path` that ReplaceFile uses: `path` + ".$$$".
  static std::string TemporaryNameFor(std::string_view path);

  // Opens a regular file for random access, creating it empty when it does not exist. A link
  // at the name is followed only to a regular file inside the board (see OpenExisting).
  std::unique_ptr<RandomAccessFile> OpenRandom(std::string_view path);

  // Takes, without waiting, `span` of the lock file in the DOS directory `directory` (a
  // directory text that ends in a separator, as the node configuration holds it). The lock
  // file is made when missing (kLockFileName), readable and writable by this program's user
  // alone, and its group where the directory is group-writable. Throws when it can be
  // neither opened nor made; kBusy when another program holds the span.
  LockAttempt HoldLock(std::string_view directory, LockSpan span);
  // The host path of that lock file.
  std::string LockFilePath(std::string_view directory);

  // Called when a wait for a lock ends early because the caller hung up (a door sees carrier
  // loss there and ends); when it returns, the wait fails as interrupted.
  void SetWaitInterrupted(std::function<void()> interrupted) {
    interrupted_ = std::move(interrupted);
  }

  // How long an append or a replacement waits for another program's lock on its file.
  static constexpr double kLockWaitSeconds = 10;
  // Sets that wait (tests shorten it).
  void SetLockWait(double seconds) { lockWait_ = seconds; }

 protected:
  // Closes the lock files this program kept open (for a file system whose open files need
  // it alive: its destructor calls this). A FileLock still held keeps its lock file open.
  void CloseLockFiles() { lockFiles_.clear(); }

  // --- Primitives (host paths; each returns 0 or an errno value) ---
  virtual ResolvedPath Resolve(std::string_view path) = 0;
  // The host path to open `path` by. Resolved as Resolve does, or, where an open is the
  // cheaper look, the spelling as written, not yet looked at (`asWritten`): a caller that
  // must know the file's directory before it opens the file (to lock it there) gets that
  // only where the directory is known to exist under that spelling.
  virtual ResolvedPath Spelling(std::string_view path, bool directoryFirst, bool& asWritten) {
    (void)directoryFirst;
    asWritten = false;
    return Resolve(path);
  }
  // An open of the spelling as written (see Spelling) found the file there.
  virtual void SpellingFound(std::string_view path, const std::string& hostPath) {
    (void)path;
    (void)hostPath;
  }
  // Resolves `path` after an open of its spelling as written found nothing there.
  virtual ResolvedPath ResolveAfterMiss(std::string_view path) { return Resolve(path); }
  virtual int Open(const std::string& hostPath, unsigned flags, uint32_t createMode,
                   std::unique_ptr<OpenFile>& file) = 0;
  // What the name stands for, following symbolic links (stat) or not (lstat).
  virtual int PathStatus(const std::string& hostPath, FileStatus& status) = 0;
  virtual int LinkStatus(const std::string& hostPath, FileStatus& status) = 0;
  // Removes the name itself (a symbolic link, never what it names).
  virtual int Unlink(const std::string& hostPath) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Flushes a directory, so that names created, renamed or removed in it last.
  virtual int SyncDirectory(const std::string& hostDir) = 0;
  // Creates a file without a name in the directory `hostDir`, open for reading and writing
  // (O_TMPFILE): it goes away when closed unless OpenFile::Link names it first. A file system
  // that has no such files fails with one of the values UnnamedUnsupported() accepts.
  virtual int CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                            std::unique_ptr<OpenFile>& file) = 0;
  virtual bool RunsAsRoot() = 0;
  // Whether `realPath` (free of links: where a file opened through a link really lies)
  // lies inside the board: in a directory a drive variable names (every directory when none
  // is set, since every drive then stands for /), or in the current directory.
  virtual bool InsideBoard(const std::string& realPath) = 0;

 private:
  friend class Replacement;

  // A host path to open `path` by (see Spelling), and then the open itself: `open` is given
  // the spelling to try and returns 0 or an errno value. A spelling as written that names
  // nothing is resolved after all (another letter case, another directory spelling) and
  // opened again where that names something. `name` ends as the host path that opened, or
  // where a new file of that path would go.
  struct NameToOpen {
    std::string hostPath;
    bool asWritten = false;  // the spelling as written, not yet looked at
    bool exists = true;      // otherwise: whether the path names something
  };
  NameToOpen NameFor(std::string_view path, bool directoryFirst);
  int OpenNamed(std::string_view path, NameToOpen& name,
                const std::function<int(const std::string&)>& open);

  // Opens the existing file `hostPath` with `flags`; ENOENT when there is none. A symbolic
  // link at the name is followed only to a character device (/dev/null is a sysop's way of
  // keeping no log) or to a regular file inside the board; a link to anything else, or to
  // nothing, fails with a report of its own before a byte is written. Anything but a regular
  // file (or, with `deviceToo`, a character device) at the name fails too.
  int OpenExisting(const std::string& subject, const std::string& hostPath, unsigned flags,
                   bool deviceToo, std::unique_ptr<OpenFile>& file);
  // Creates the missing file `hostPath` holding `bytes`, so that its name never shows less:
  // a file without a name in its directory takes the bytes, the owner and permissions a file
  // made there should have (Adopt; exactly `mode` when given), and is flushed; only then does
  // it get the name, and the directory is flushed. Where the file system has no such files it
  // is created exclusively (never through a link) and left empty: `filled` tells which. The
  // file stays open in `file` (for reading and writing, or appending with `append`). 0 when
  // done; EEXIST when something stood at the name by then. Every other failure throws and
  // leaves no file.
  int CreateFile(const std::string& subject, const std::string& hostPath, std::string_view bytes,
                 std::optional<uint32_t> mode, bool append, std::unique_ptr<OpenFile>& file,
                 bool& filled);
  // Gives a file this program has just made in `hostDir`, on its open file and never by name,
  // what a file made there should have: run as root, the directory's owner and group, and
  // group write where the directory is group-writable, so that a visit or an install run as
  // root leaves nothing the board's own user cannot write; exactly `mode` when given.
  void Adopt(OpenFile& file, const std::string& hostDir, std::optional<uint32_t> mode,
             const std::string& subject, const std::string& hostPath);
  // Opens the lock file `hostPath` (subject: its DOS path), making it when missing: mode 0600,
  // or 0660 where its directory is group-writable. A link or anything but a regular file at
  // its name fails with a report of its own.
  std::unique_ptr<OpenFile> OpenLockFileAt(const std::string& subject, const std::string& hostPath);
  // The lock file `hostPath`, opened (or made) the first time this program asks for it and
  // kept open from then on.
  std::shared_ptr<OpenLockFile> LockFileAt(const std::string& subject, const std::string& hostPath);
  // Waits (lockWait_ at most) for the span of the file `hostPath` in its directory's lock
  // file, held while the result lives; null on a file system without locks.
  std::unique_ptr<FileLock> LockForChange(const std::string& subject, const std::string& hostPath);
  [[noreturn]] void ThrowLockFailure(int err, const std::string& subject,
                                     const std::string& hostPath) const;
  // Takes back a failed append of `written` bytes that ended at `end` (see AppendFile).
  void TakeBack(OpenFile& file, const std::string& hostPath, size_t written, int64_t end,
                bool created);

  // Fails unless the open file is a regular file (or, with `deviceToo`, a character device);
  // what it found.
  static FileStatus CheckRegularFile(OpenFile& file, const std::string& subject,
                                     const std::string& hostPath, bool deviceToo);
  // Writes all of `bytes`, going on after a short write; `written` says how many went.
  static int WriteAll(OpenFile& file, std::string_view bytes, size_t& written);

  double lockWait_ = kLockWaitSeconds;
  std::function<void()> interrupted_;
  std::map<std::string, std::shared_ptr<OpenLockFile>> lockFiles_;  // by host path
};

// The directory part of a host path ("." for a bare name).
std::string DirectoryOf(const std::string& hostPath);
// The last component of a host path.
std::string BaseName(const std::string& hostPath);
// The host path of `name` in the directory `hostDir`.
std::string InDirectory(const std::string& hostDir, std::string_view name);

// Whether an errno value from a lock call means that the file system has no such locks.
bool LockUnsupported(int err);

// Whether an errno value from CreateUnnamed or from naming its file (OpenFile::Link) means
// that the file system cannot create files without a name or name them afterwards.
bool UnnamedUnsupported(int err);

// Whether an errno value from a flush means only that the file cannot be flushed (a device
// or a file system that has nothing to flush), not that data was lost.
bool SyncUnsupported(int err);

}  // namespace cw
