/*
 * Opens, reads, creates and writes host files for callers who give DOS paths. A path first becomes
 * a host path through NameFor and OpenNamed, or Resolve directly; the file is then opened, checked
 * on its open descriptor, and handed out inside an InputFile, a RandomAccessFile or a Replacement.
 * Helpers return errno values where a caller has to choose a next step, as with ENOENT or EEXIST,
 * and throw otherwise. The file objects keep the DOS and host paths only to name the file when a
 * later call fails.
 */
#include "platform/file_system.h"

#include <cerrno>

#include "platform/file_failure.h"
#include "platform/file_replacement.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

constexpr size_t kReadChunk = 8192;

}  // namespace

// A path that ends in a slash gives an empty name, since nothing follows its last slash.
std::string BaseName(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string InDirectory(const std::string& hostDir, std::string_view name) {
  // The root already is the slash, so "/" and "A" give "/A" and not "//A"; "/bbs" and "A" give
  // "/bbs/A".
  return (hostDir == "/" ? "" : hostDir) + "/" + std::string(name);
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/A" the text before the slash is empty, so the root has to be named outright.
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool LockUnsupported(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL;
}

bool UnnamedUnsupported(int err) {
  // EISDIR: a kernel without O_TMPFILE opens the directory itself, which cannot be written.
  // EPERM: a file system that keeps no second names (hard links).
  return err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL || err == EPERM;
}

bool SyncUnsupported(int err) {
  return err == EINVAL;
}

// The status comes from the open file and not from its name, so the answer holds for the very file
// that will be read or written, even if the name changes meanwhile.
FileStatus FileSystem::CheckRegularFile(OpenFile& file, const std::string& subject,
                                        const std::string& hostPath, bool deviceToo) {
  FileStatus status;
  CheckStatus(file.Status(status), subject, hostPath);
  if (status.type == NodeType::kRegular) return status;
  if (deviceToo && status.type == NodeType::kCharacterDevice) return status;
  ThrowFileError(kPathFileAccessError, subject, hostPath,
                 status.type == NodeType::kDirectory ? SystemReason(EISDIR) : "not a regular file");
}

// Returns the error instead of throwing, so that the caller still learns from `written` how much
// reached the file. If 100 bytes are given and a second write fails after a first took 60,
// `written` is 60.
int FileSystem::WriteAll(OpenFile& file, std::string_view bytes, size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    size_t done = 0;
    if (const int err = file.Write(bytes.substr(written), done); err != 0) return err;
    if (done == 0) return ENOSPC;  // a write that takes nothing and gives no reason
    written += done;
  }
  return 0;
}

// --- InputFile ---

InputFile::InputFile(std::unique_ptr<OpenFile> file, std::string subject, std::string hostPath)
    : owned_(std::move(file)),
      file_(*owned_),
      subject_(std::move(subject)),
      hostPath_(std::move(hostPath)) {}

// owned_ stays empty here, so the caller must keep `file` open for as long as this object is used.
// Replacement meets this by declaring old_ before previous_, which makes previous_ go first.
InputFile::InputFile(OpenFile& file, std::string subject, std::string hostPath)
    : file_(file), subject_(std::move(subject)), hostPath_(std::move(hostPath)) {}

// Makes a single read, which may return fewer bytes than asked before the end is reached; only 0
// means the end, so callers loop until they get it.
size_t InputFile::Read(char* buffer, size_t size) {
  size_t done = 0;
  CheckStatus(file_.Read(buffer, size, done), subject_, hostPath_);
  return done;
}

int64_t InputFile::Length() {
  FileStatus status;
  CheckStatus(file_.Status(status), subject_, hostPath_);
  return status.size;
}

// --- RandomAccessFile ---

RandomAccessFile::RandomAccessFile(std::unique_ptr<OpenFile> file, std::string subject,
                                   std::string hostPath)
    : file_(std::move(file)), subject_(std::move(subject)), hostPath_(std::move(hostPath)) {}

int64_t RandomAccessFile::Length() {
  FileStatus status;
  CheckStatus(file_->Status(status), subject_, hostPath_);
  return status.size;
}

// Short reads are continued until `size` bytes are there or a read gives nothing. Asking for 128
// bytes at offset 256 of a 300-byte file returns 44 bytes, so a caller must check the length of
// the result before using it as a whole record.
std::string RandomAccessFile::ReadAt(int64_t offset, size_t size) {
  std::string data(size, '\0');
  size_t total = 0;
  while (total < size) {
    size_t done = 0;
    CheckStatus(file_->ReadAt(offset + static_cast<int64_t>(total), data.data() + total,
                              size - total, done),
                subject_, hostPath_);
    if (done == 0) break;
    total += done;
  }
  data.resize(total);
  return data;
}

// Each round goes on where the last one stopped, at `offset + total`. Bytes written before a
// failure stay in the file, so a record can be partly new after an exception.
void RandomAccessFile::WriteAt(int64_t offset, std::string_view data) {
  size_t total = 0;
  while (total < data.size()) {
    size_t done = 0;
    const int err = file_->WriteAt(offset + static_cast<int64_t>(total), data.substr(total), done);
    if (err != 0) ThrowSystemError(err, subject_, hostPath_);
    // A write that takes nothing without an error would otherwise repeat forever.
    if (done == 0) ThrowSystemError(ENOSPC, subject_, hostPath_);
    total += done;
  }
  // Set before the flush, so that Close() still reports a late failure when the flush has thrown.
  written_ = true;
  if (const int err = file_->SyncData(); err != 0 && !SyncUnsupported(err)) {
    ThrowFileError(ErrorNumberForErrno(err, true), subject_, hostPath_,
                   "the record was written but may not be on the disk: " + SystemReason(err));
  }
}

// A second call does nothing. The file is dropped before the throw, so a failed close is not tried
// again, and an error from closing a file without a completed write is ignored because no data
// depends on it.
void RandomAccessFile::Close() {
  if (!file_) return;
  const int err = file_->Close();
  file_.reset();
  if (err != 0 && written_) {
    ThrowFileError(ErrorNumberForErrno(err, true), subject_, hostPath_,
                   "the record was written but may not be on the disk: " + SystemReason(err));
  }
}

// --- FileSystem ---

std::string FileSystem::HostPath(std::string_view path) {
  return Resolve(path).hostPath;
}

// A path that cannot be resolved counts as not existing, so callers can ask without handling
// exceptions. The kind of file is not checked here.
bool FileSystem::FileExists(std::string_view path) {
  try {
    return Resolve(path).exists;
  } catch (const RuntimeError&) {
    return false;
  }
}

// While `asWritten` is set, `exists` says nothing reliable yet; only the open in OpenNamed settles
// it.
FileSystem::NameToOpen FileSystem::NameFor(std::string_view path, bool directoryFirst) {
  NameToOpen name;
  ResolvedPath spelled = Spelling(path, directoryFirst, name.asWritten);
  name.hostPath = std::move(spelled.hostPath);
  name.exists = spelled.exists;
  return name;
}

// A resolved name gets one open. A spelling as written is tried first, and only ENOENT leads to a
// full resolve and a second try; other errors return at once, since they show that the name was no
// simple miss. `name` is updated on the way, so callers must read its hostPath after this call and
// not before.
int FileSystem::OpenNamed(std::string_view path, NameToOpen& name,
                          const std::function<int(const std::string&)>& open) {
  if (!name.asWritten) return open(name.hostPath);
  const int err = open(name.hostPath);
  if (err == 0) SpellingFound(path, name.hostPath);
  if (err != ENOENT) return err;
  const ResolvedPath resolved = ResolveAfterMiss(path);
  name = {resolved.hostPath, false, resolved.exists};
  // With nothing found, ENOENT is returned without another open, and `name` holds the place where
  // OpenRandom then creates the file.
  return resolved.exists ? open(name.hostPath) : ENOENT;
}

std::unique_ptr<InputFile> FileSystem::OpenInput(std::string_view path) {
  const std::string subject(path);
  NameToOpen name = NameFor(path, false);
  std::unique_ptr<OpenFile> file;
  // A path already resolved as missing needs no open to fail; it goes straight to the ENOENT
  // report below.
  const int err =
      !name.asWritten && !name.exists ? ENOENT : OpenNamed(path, name, [&](const std::string& at) {
        return Open(at, kOpenRead, 0, file);
      });
  const std::string& hostPath = name.hostPath;
  CheckStatus(err, subject, hostPath);
  CheckRegularFile(*file, subject, hostPath, false);
  return std::make_unique<InputFile>(std::move(file), subject, hostPath);
}

std::string FileSystem::ReadFile(std::string_view path) {
  const std::unique_ptr<InputFile> input = OpenInput(path);
  std::string content;
  char buffer[kReadChunk];
  while (const size_t done = input->Read(buffer, sizeof buffer)) content.append(buffer, done);
  return content;
}

int FileSystem::OpenExisting(const std::string& subject, const std::string& hostPath,
                             unsigned flags, bool deviceToo, std::unique_ptr<OpenFile>& file) {
  // The first open refuses links, so ELOOP singles them out and an ordinary file takes no further
  // checks than its type. ENOENT from here goes back to the caller, who may create the file.
  int err = Open(hostPath, flags | kOpenNoFollow, 0, file);
  if (err == 0) {
    CheckRegularFile(*file, subject, hostPath, deviceToo);
    return 0;
  }
  if (err != ELOOP) return err;
  // A symbolic link stands at the name.
  err = Open(hostPath, flags, 0, file);
  // Thrown and not returned: ENOENT would tell OpenRandom that the name is free, although a link
  // stands there.
  if (err == ENOENT) {
    ThrowFileError(kFileNotFound, subject, hostPath,
                   "a symbolic link stands there that names no file");
  }
  CheckStatus(err, subject, hostPath);
  FileStatus status;
  CheckStatus(file->Status(status), subject, hostPath);
  // Has to come before the check of the real path, because a device such as /dev/null lies outside
  // the board's directories.
  if (deviceToo && status.type == NodeType::kCharacterDevice) return 0;
  CheckRegularFile(*file, subject, hostPath, false);
  // Where the file opened really lies, asked of the open file itself: no link changed since
  // a look at the name can send the bytes anywhere else.
  std::string real;
  err = file->RealPath(real);
  if (err != 0 || !InsideBoard(real)) {
    file.reset();
    ThrowFileError(kPermissionDenied, subject, hostPath,
                   err != 0
                       ? "a symbolic link stands there, and where it leads cannot be told"
                       : "a symbolic link stands there that leads outside the board, to " + real);
  }
  return 0;
}

void FileSystem::Adopt(OpenFile& file, const std::string& hostDir, std::optional<uint32_t> mode,
                       const std::string& subject, const std::string& hostPath) {
  // Without root and without a fixed mode, the owner and permissions from the creation already
  // stand, so nothing is looked up.
  if (!mode && !RunsAsRoot()) return;
  FileStatus made;
  CheckStatus(file.Status(made), subject, hostPath);
  FileStatus dir;
  const bool dirKnown = PathStatus(hostDir, dir) == 0;
  // The owner first: changing it may clear permission bits.
  if (RunsAsRoot() && dirKnown && (made.uid != dir.uid || made.gid != dir.gid)) {
    CheckStatus(file.ChangeOwner(dir.uid, dir.gid), subject, hostPath);
  }
  // Without `mode`, only group write is ever added: a file made as 0644 in a directory of mode
  // 0775 becomes 0664, and in one of mode 0755 stays 0644. If the directory's status cannot be
  // read, owner and permissions stay as made.
  uint32_t wanted = made.mode & 07777;
  if (mode) {
    wanted = *mode;
  } else if (dirKnown && (dir.mode & 0020) != 0) {
    wanted |= 0020;
  }
  if (wanted != (made.mode & 07777)) CheckStatus(file.ChangeMode(wanted), subject, hostPath);
}

// Callers must check the result, since errors from the fallback createNamed() are returned and not
// thrown. They must also look at `filled` when they pass bytes: false with a result of 0 means
// that the file is empty and the bytes are still to be written.
int FileSystem::CreateFile(const std::string& subject, const std::string& hostPath,
                           std::string_view bytes, std::optional<uint32_t> mode, bool append,
                           std::unique_ptr<OpenFile>& file, bool& filled) {
  const std::string hostDir = DirectoryOf(hostPath);
  const uint32_t createMode = mode ? *mode : 0666;
  filled = false;
  // Without files that get their name afterwards: created empty and exclusively, so that a
  // link standing at the name is never followed to create a file somewhere else.
  auto createNamed = [&] {
    const unsigned flags = append ? kOpenWrite | kOpenAppend : kOpenRead | kOpenWrite;
    const int err =
        Open(hostPath, flags | kOpenCreate | kOpenExclusive | kOpenNoFollow, createMode, file);
    if (err == 0) Adopt(*file, hostDir, mode, subject, hostPath);
    return err;
  };
  int err = CreateUnnamed(hostDir, createMode, file);
  if (UnnamedUnsupported(err)) return createNamed();
  CheckStatus(err, subject, hostPath);
  Adopt(*file, hostDir, mode, subject, hostPath);
  // Written from its start, whole, and on the disk before any name shows it. A failure so
  // far leaves nothing: the file goes away with its descriptor.
  size_t written = 0;
  while (err == 0 && written < bytes.size()) {
    size_t done = 0;
    err = file->WriteAt(static_cast<int64_t>(written), bytes.substr(written), done);
    if (err == 0 && done == 0) err = ENOSPC;
    written += done;
  }
  if (err == 0 && !bytes.empty()) {
    err = file->SyncData();
    if (SyncUnsupported(err)) err = 0;
  }
  CheckStatus(err, subject, hostPath);
  err = file->Link(hostPath);
  // Another program made the file first. Its content is left alone, and the unnamed file with
  // these bytes vanishes once `file` is replaced or dropped.
  if (err == EEXIST) return EEXIST;
  // Some file systems make unnamed files but cannot name them. The bytes already written are given
  // up with that file, and `filled` is still false.
  if (UnnamedUnsupported(err)) return createNamed();
  CheckStatus(err, subject, hostPath);
  filled = true;
  err = SyncDirectory(hostDir);
  if (err != 0 && !SyncUnsupported(err)) {
    // The name is already visible here, so closing the file no longer removes it. The file began
    // empty, so the count of bytes and the end of the file are the same number: an 80-byte entry
    // ends at 80.
    TakeBack(*file, hostPath, written, static_cast<int64_t>(written), true);
    ThrowSystemError(err, subject, hostPath);
  }
  return 0;
}

std::unique_ptr<Replacement> FileSystem::BeginReplace(std::string_view path,
                                                      std::string_view temporaryPath) {
  // The file first: a failure names it rather than its temporary file.
  std::string hostPath = Resolve(path).hostPath;
  // The temporary file lies beside the file under the name given: it is this program's own,
  // made under that spelling, so no other spelling needs looking for.
  const size_t separator = temporaryPath.find_last_of("\\/:");
  // Only the last component is kept, so "C:\DATA\USERS.$$$" gives "USERS.$$$". Joined to the
  // target's own host directory, it keeps the later rename within one directory.
  const std::string_view temporaryName =
      separator == std::string_view::npos ? temporaryPath : temporaryPath.substr(separator + 1);
  std::string temporaryHostPath = InDirectory(DirectoryOf(hostPath), temporaryName);
  // The host path is moved away here, so the temporary path has to be built from it beforehand.
  // The constructor is private and open to this class as a friend, which std::make_unique could
  // not use.
  std::unique_ptr<Replacement> replacement(
      new Replacement(*this, std::string(path), std::move(hostPath), std::string(temporaryPath),
                      std::move(temporaryHostPath)));
  // If this throws, destroying `replacement` gives back the lock; no temporary file exists yet.
  replacement->OpenTarget();
  return replacement;
}

// Empty `bytes` still create the temporary file in Write, so the target ends up empty and not
// unchanged. An exception before the rename destroys the replacement, which removes the temporary
// file.
void FileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  const std::unique_ptr<Replacement> replacement = BeginReplace(path, TemporaryNameFor(path));
  replacement->Write(bytes);
  replacement->Commit();
}

std::string FileSystem::TemporaryNameFor(std::string_view path) {
  // The name is fixed for a given path, so a file left by a crash is met again and removed by the
  // next replacement.
  return std::string(path) + ".$$$";
}

std::unique_ptr<RandomAccessFile> FileSystem::OpenRandom(std::string_view path) {
  const std::string subject(path);
  NameToOpen name = NameFor(path, false);
  std::unique_ptr<OpenFile> file;
  int err = OpenNamed(path, name, [&](const std::string& at) {
    return OpenExisting(subject, at, kOpenRead | kOpenWrite, false, file);
  });
  const std::string& hostPath = name.hostPath;
  if (err == ENOENT) {
    bool filled = false;
    err = CreateFile(subject, hostPath, "", std::nullopt, false, file, filled);
    // Another program created the file between the failed open and CreateFile, so its file is
    // opened, under the same rules for links. `filled` does not matter here, as no bytes were
    // asked for.
    if (err == EEXIST) err = OpenExisting(subject, hostPath, kOpenRead | kOpenWrite, false, file);
  }
  CheckStatus(err, subject, hostPath);
  return std::make_unique<RandomAccessFile>(std::move(file), subject, hostPath);
}

}  // namespace cw
