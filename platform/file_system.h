// Files, reached by DOS path texts (see dos_path.h). Failures throw RuntimeError with the
// error number of the condition, the DOS path, the Linux path it stands for and the
// system's reason.
//
// The operations that keep host files safe on a shared board are written once, here and in
// file_replacement.h, over a few primitives close to the system calls (open_file.h): reading
// a file from its start, appending a whole entry under a lock, replacing a file through a
// temporary file beside it, writing a record in place, and the locks a visit holds. The
// Linux file system implements the primitives with system calls; the scripted one keeps the
// files in memory and can fail any primitive or run a callback at it, so that the rules are
// tested without the system.
#pragma once

#include <cstdint>
#include <memory>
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
// other programs may use the file at the same time. Closed when destroyed.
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

// A lock held on a file until this is destroyed (the program's end releases it too).
class FileLock {
 public:
  explicit FileLock(std::unique_ptr<OpenFile> file) : file_(std::move(file)) {}

 private:
  std::unique_ptr<OpenFile> file_;
};

enum class LockState {
  kHeld,         // this program holds the lock now
  kBusy,         // another program holds it
  kUnsupported,  // the file system has no such locks (a network file system without them)
  kNoFile,       // there is no file to lock
};

struct LockAttempt {
  LockState state = LockState::kUnsupported;
  std::unique_ptr<FileLock> lock;  // while kHeld
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The host path a DOS path stands for (existing or not).
  std::string HostPath(std::string_view path);
  bool FileExists(std::string_view path);

  // Opens an existing regular file to read it from its start (53 when it does not exist).
  std::unique_ptr<InputFile> OpenInput(std::string_view path);
  // The whole content of a small file the user names (cwhost's description files). Host
  // files are read line by line (text_file.h) or record by record, never whole.
  std::string ReadFile(std::string_view path);

  // Appends `bytes` as one entry, creating the file when missing: one write under the
  // lock every Charmwright program takes on the file (waiting kLockWaitSeconds at most; a
  // file system without locks is written without). A failed append takes back its own
  // bytes only while the file still ends where they end, so that nothing another program
  // appended meanwhile is lost; a file this append created that holds nothing else is
  // removed again. A missing file appears with the entry already in it and on the disk, so
  // that no crash can leave it empty: the entry goes into a file without a name, which is
  // then given the name (see CreateHolding).
  void AppendFile(std::string_view path, std::string_view bytes);

  // Begins replacing `path` through the temporary file `temporaryPath` beside it (see
  // file_replacement.h for the steps and what a failure at each leaves).
  std::unique_ptr<Replacement> BeginReplace(std::string_view path, std::string_view temporaryPath);
  // Replaces a file's content in one go through TemporaryNameFor(path).
  void ReplaceFile(std::string_view path, std::string_view bytes);
  // The temporary file beside `path` that ReplaceFile uses: `path` + ".$$$".
  static std::string TemporaryNameFor(std::string_view path);

  // Opens a regular file for random access, creating it empty when it does not exist.
  std::unique_ptr<RandomAccessFile> OpenRandom(std::string_view path);

  // Takes, without waiting, an exclusive lock on the whole of an existing file, through a
  // descriptor that only reads it (flock). It does not clash with the locks that appends,
  // replacements and LockRecords take.
  LockAttempt LockFile(std::string_view path);
  // Takes, without waiting, an exclusive lock on bytes [offset, offset + length) of an
  // existing file (fcntl, held by its own open file description).
  LockAttempt LockRecords(std::string_view path, int64_t offset, int64_t length);

  // How long an append or a replacement waits for another program's lock on its file.
  static constexpr double kLockWaitSeconds = 10;
  // Sets that wait (tests shorten it).
  void SetLockWait(double seconds) { lockWait_ = seconds; }

 protected:
  // --- Primitives (host paths; each returns 0 or an errno value) ---
  virtual ResolvedPath Resolve(std::string_view path) = 0;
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
  // Creates a file without a name in the directory `hostDir`, open for writing (O_TMPFILE):
  // it goes away when closed unless OpenFile::Link names it first. A file system that has
  // no such files fails with one of the values UnnamedUnsupported() accepts.
  virtual int CreateUnnamed(const std::string& hostDir, uint32_t createMode,
                            std::unique_ptr<OpenFile>& file) = 0;
  virtual bool RunsAsRoot() = 0;

 private:
  friend class Replacement;

  // Opens an existing file with `flags`, or creates it exclusively when there is none, so
  // that a link at the name is never followed to create a file elsewhere; `created` tells
  // which. EEXIST when something appeared at the name meanwhile.
  int OpenOrCreate(const std::string& subject, const std::string& hostPath, unsigned flags,
                   std::unique_ptr<OpenFile>& file, bool& created);
  // Creates the missing file `hostPath` holding `bytes`: a file without a name in its
  // directory takes them, locked, and is flushed; only then does it get the name, and the
  // directory is flushed. 0 when done; EEXIST when something stood at the name by then (the
  // caller appends to that file instead); kNoUnnamedFiles when the file system cannot do
  // it this way. Every other failure throws, and leaves no file.
  int CreateHolding(const std::string& subject, const std::string& hostPath,
                    std::string_view bytes);
  // Fails with a report of its own when a symbolic link that names no file stands at
  // `hostPath` (a creation there found the name taken by it).
  void CheckNoDanglingLink(const std::string& subject, const std::string& hostPath);
  // Takes the file's write lock when `lock` (waiting lockWait_ at most; none when
  // the file system has no locks) and checks that `hostPath` still names the file opened.
  // 0, an errno value, ETIMEDOUT, or kNameChanged when another program replaced or removed
  // the file meanwhile.
  int LockOpened(OpenFile& file, const std::string& hostPath, bool lock);
  [[noreturn]] void ThrowLockFailure(int err, const std::string& subject,
                                     const std::string& hostPath) const;
  // Takes back a failed append of `written` bytes that ended at `end` (see AppendFile).
  void TakeBack(OpenFile& file, const std::string& hostPath, size_t written, int64_t end,
                bool created);
  LockAttempt TryLock(std::string_view path, unsigned flags,
                      int (*lock)(OpenFile&, int64_t, int64_t), int64_t offset, int64_t length);

  // Fails unless the open file is a regular file (or, with `deviceToo`, a character device).
  static void CheckRegularFile(OpenFile& file, const std::string& subject,
                               const std::string& hostPath, bool deviceToo);
  // Writes all of `bytes`, going on after a short write; `written` says how many went.
  static int WriteAll(OpenFile& file, std::string_view bytes, size_t& written);

  static constexpr int kNameChanged = -1;
  static constexpr int kNoUnnamedFiles = -2;
  double lockWait_ = kLockWaitSeconds;
};

// The directory part of a host path ("." for a bare name).
std::string DirectoryOf(const std::string& hostPath);

// Whether an errno value from a lock call means that the file system has no such locks.
bool LockUnsupported(int err);

// Whether an errno value from CreateUnnamed or from naming its file (OpenFile::Link) means
// that the file system cannot create files without a name or name them afterwards.
bool UnnamedUnsupported(int err);

// Whether an errno value from a flush means only that the file cannot be flushed (a device
// or a file system that has nothing to flush), not that data was lost.
bool SyncUnsupported(int err);

}  // namespace cw
