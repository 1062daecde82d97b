// Replacing a file's content through a temporary file beside it, so that a crash, a full
// disk, a second program or a planted link never leaves the file torn, gone or written
// somewhere else. The steps, each a method, so that two files can be replaced together
// (both temporary files written first, then both renamed, the first put back when the second
// rename fails):
//  1. FileSystem::BeginReplace takes the file's span of its directory's lock file (waiting
//     for another program's as an append does; held until the replacement is destroyed),
//     opens the file as it stands and keeps it open: its content stays readable through
//     previous(), also after the rename.
//  2. Write() fills the temporary file. Whatever stands at the temporary name is removed
//     first, without following it, and the temporary file is created anew exclusively,
//     never through a link; it is created at the first Write() or at Prepare().
//  3. Prepare() gives the temporary file the permissions of the file it replaces (and its
//     owner, when running as root, so that a sysop running the installer as root does not
//     hand the host's files to root), set on the open file and never by name; a file that
//     did not exist gets what a new file of its directory gets (FileSystem::CreateFile).
//     Then it is flushed to the disk and closed.
//  4. Commit() renames it over the file in one step and flushes the directory.
//  5. PutBack(), after a commit, puts the old content back the same way, read from the old
//     file still open, or removes the new file when none stood there before.
// Every failure throws RuntimeError; before the rename the file keeps its old content, after
// it the new one. Destroying a replacement that was not committed removes its temporary
// file.
//
// A file that is itself a symbolic link is replaced by a regular file that holds the new
// content with the permissions of the file the link named; that file keeps its content. All
// the names touched lie in the directory the DOS path names, so no link can send the new
// content, the temporary file or a removal anywhere else, and the rename never crosses file
// systems.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace cw {

class Replacement {
 public:
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The file's content as it was when the replacement began, read through the open file
  // itself; null when no file stood there.
  InputFile* previous() { return previous_.get(); }
  // Adds `bytes` to the new content.
  void Write(std::string_view bytes);
  // The new content complete and on the disk (done by Commit when not called before).
  void Prepare();
  // Puts the new content in place.
  void Commit();
  // After a commit: the file as it was before, or no file when there was none.
  void PutBack();
  // Whether the new content stands in place of the old (committed, not put back).
  bool inPlace() const { return inPlace_; }
  const std::string& subject() const { return subject_; }
  // The Linux path of the file replaced.
  const std::string& hostPath() const { return hostPath_; }

 private:
  friend class FileSystem;
  enum class Stage { kOpen, kWriting, kPrepared, kCommitted, kPutBack };

  Replacement(FileSystem& files, std::string subject, std::string hostPath,
              std::string temporarySubject, std::string temporaryHostPath);
  void OpenTarget();
  void CreateTemporary();
  void Flush();
  void RemoveTemporary();

  FileSystem& files_;
  std::string subject_;
  std::string hostPath_;
  std::string temporarySubject_;
  std::string temporaryHostPath_;
  Stage stage_ = Stage::kOpen;
  bool puttingBack_ = false;
  bool inPlace_ = false;

  std::unique_ptr<FileLock> lock_;  // the file's span of the lock file; none without locks
  std::unique_ptr<OpenFile> old_;   // the file being replaced; none when missing
  FileStatus oldStatus_;
  std::unique_ptr<InputFile> previous_;

  std::unique_ptr<OpenFile> temporary_;
  bool temporaryMade_ = false;
  FileStatus temporaryStatus_;
  std::string buffer_;
};

// Puts two replacements in place together: both temporary files are complete and on the disk
// before either is renamed, and when the second cannot be put in place the first is put back,
// so that after a failure both files hold their old content (or, should a put-back fail as
// well, the error's reason says so). Only a crash between the two renames can leave the
// first new and the second old.
void CommitTogether(Replacement& first, Replacement& second);

}  // namespace cw
