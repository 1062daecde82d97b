#include "platform/scripted/memory_file_system.h"

#include <cerrno>

#include "platform/runtime_error.h"

namespace cw {

namespace {

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string OpName(MemoryFileSystem::Op op) {
  switch (op) {
    case MemoryFileSystem::Op::kRead:
      return "read";
    case MemoryFileSystem::Op::kAppend:
      return "append";
    case MemoryFileSystem::Op::kWrite:
      return "write";
    case MemoryFileSystem::Op::kRename:
      return "rename";
    case MemoryFileSystem::Op::kRemove:
      return "remove";
    case MemoryFileSystem::Op::kOpenRandom:
      return "open";
    case MemoryFileSystem::Op::kRecordWrite:
      return "record write";
  }
  return "?";
}

[[noreturn]] void Fail(int err, const std::string& subject) {
  throw RuntimeError(ErrorNumberForErrno(err, true), subject);
}

}  // namespace

class MemoryRandomAccessFile : public RandomAccessFile {
 public:
  MemoryRandomAccessFile(MemoryFileSystem& fs, std::string path, std::string subject)
      : fs_(fs), path_(std::move(path)), subject_(std::move(subject)) {
    ++fs_.opens_;
  }
  ~MemoryRandomAccessFile() override { ++fs_.closes_; }

  int64_t Length() override { return static_cast<int64_t>(Content().size()); }

  std::string ReadAt(int64_t offset, size_t size) override {
    const std::string& content = Content();
    if (offset >= static_cast<int64_t>(content.size())) return "";
    return content.substr(static_cast<size_t>(offset), size);
  }

  void WriteAt(int64_t offset, std::string_view data) override {
    fs_.CheckFailure(MemoryFileSystem::Op::kRecordWrite, path_, subject_);
    std::string& content = fs_.files_[path_];
    const size_t end = static_cast<size_t>(offset) + data.size();
    if (end > content.size() && end - content.size() > fs_.Room()) Fail(ENOSPC, subject_);
    if (end > content.size()) content.resize(end, '\0');
    content.replace(static_cast<size_t>(offset), data.size(), data);
    fs_.log_.push_back("record write " + path_ + " at " + std::to_string(offset));
  }

 private:
  const std::string& Content() { return fs_.files_[path_]; }
  MemoryFileSystem& fs_;
  std::string path_;
  std::string subject_;
};

MemoryFileSystem::MemoryFileSystem() {
  dirs_.insert("/");
  lookup_.kind = [this](const std::string& hostPath) {
    const std::string path = Normalize(hostPath);
    if (dirs_.count(path)) return EntryKind::kDirectory;
    if (files_.count(path)) return EntryKind::kFile;
    return EntryKind::kMissing;
  };
  lookup_.list = [this](const std::string& hostDir) { return FileNames(hostDir); };
  lookup_.drive = [this](char drive) -> std::optional<std::string> {
    const auto it = drives_.find(drive);
    if (it == drives_.end()) return std::nullopt;
    return it->second;
  };
}

std::string MemoryFileSystem::Normalize(const std::string& hostPath) const {
  const std::string full =
      !hostPath.empty() && hostPath[0] == '/' ? hostPath : cwd_ + "/" + hostPath;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

void MemoryFileSystem::SetDrive(char letter, std::string hostDir) {
  drives_[letter] = std::move(hostDir);
}

void MemoryFileSystem::SetCurrentDirectory(std::string hostDir) {
  cwd_ = Normalize(hostDir);
  MakeDirectory(cwd_);
}

void MemoryFileSystem::MakeDirectory(const std::string& hostPath) {
  std::string path = Normalize(hostPath);
  while (path != "/") {
    dirs_.insert(path);
    path = Parent(path);
  }
}

void MemoryFileSystem::PutFile(const std::string& hostPath, std::string content) {
  const std::string path = Normalize(hostPath);
  MakeDirectory(Parent(path));
  files_[path] = std::move(content);
}

void MemoryFileSystem::SetReadOnly(const std::string& hostPath, bool readOnly) {
  if (readOnly) {
    readOnly_.insert(Normalize(hostPath));
  } else {
    readOnly_.erase(Normalize(hostPath));
  }
}

std::optional<std::string> MemoryFileSystem::GetFile(const std::string& hostPath) const {
  const auto it = files_.find(Normalize(hostPath));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemoryFileSystem::FileNames(const std::string& hostDir) const {
  const std::string dir = Normalize(hostDir);
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  std::vector<std::string> names;
  auto collect = [&](const std::string& path) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos) {
      names.push_back(path.substr(prefix.size()));
    }
  };
  for (const auto& [path, content] : files_) collect(path);
  for (const std::string& path : dirs_) collect(path);
  return names;
}

void MemoryFileSystem::FailNext(Op op, const std::string& hostPath, int err, int count) {
  failures_.push_back({op, hostPath.empty() ? "" : Normalize(hostPath), err, count});
}

void MemoryFileSystem::CheckFailure(Op op, const std::string& hostPath,
                                    const std::string& subject) {
  for (Failure& failure : failures_) {
    if (failure.count > 0 && failure.op == op &&
        (failure.path.empty() || failure.path == hostPath)) {
      --failure.count;
      log_.push_back("failed " + OpName(op) + " " + hostPath);
      Fail(failure.err, subject);
    }
  }
}

void MemoryFileSystem::CheckWritable(const std::string& hostPath,
                                     const std::string& subject) const {
  if (readOnly_.count(hostPath) || readOnly_.count(Parent(hostPath))) Fail(EACCES, subject);
}

size_t MemoryFileSystem::Room() const {
  if (!capacity_) return static_cast<size_t>(-1);
  size_t used = 0;
  for (const auto& [path, content] : files_) used += content.size();
  return used >= *capacity_ ? 0 : *capacity_ - used;
}

void MemoryFileSystem::RequireParent(const std::string& hostPath,
                                     const std::string& subject) const {
  if (!dirs_.count(Parent(hostPath))) throw RuntimeError(kPathNotFound, subject);
}

ResolvedPath MemoryFileSystem::Resolve(std::string_view path) {
  ResolvedPath resolved = ResolveDosPath(path, lookup_);
  resolved.hostPath = Normalize(resolved.hostPath);
  return resolved;
}

bool MemoryFileSystem::FileExists(std::string_view path) {
  try {
    const ResolvedPath resolved = Resolve(path);
    return files_.count(resolved.hostPath) > 0;
  } catch (const RuntimeError&) {
    return false;
  }
}

std::string MemoryFileSystem::ReadFile(std::string_view path) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  CheckFailure(Op::kRead, resolved.hostPath, subject);
  const auto it = files_.find(resolved.hostPath);
  if (it == files_.end()) {
    if (dirs_.count(resolved.hostPath)) throw RuntimeError(kPathFileAccessError, subject);
    throw RuntimeError(kFileNotFound, subject);
  }
  log_.push_back("read " + resolved.hostPath);
  return it->second;
}

void MemoryFileSystem::AppendFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  RequireParent(resolved.hostPath, subject);
  CheckFailure(Op::kAppend, resolved.hostPath, subject);
  CheckWritable(resolved.hostPath, subject);
  if (bytes.size() > Room()) Fail(ENOSPC, subject);  // the append is taken back whole
  files_[resolved.hostPath] += bytes;
  log_.push_back("append " + resolved.hostPath);
}

void MemoryFileSystem::WriteFile(std::string_view path, std::string_view bytes) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  RequireParent(resolved.hostPath, subject);
  CheckFailure(Op::kWrite, resolved.hostPath, subject);
  CheckWritable(resolved.hostPath, subject);
  std::string& content = files_[resolved.hostPath];
  content.clear();
  const size_t room = Room();
  if (bytes.size() > room) {
    content.assign(bytes.substr(0, room));  // a full disk leaves what fitted
    Fail(ENOSPC, subject);
  }
  content.assign(bytes);
  log_.push_back("write " + resolved.hostPath);
}

void MemoryFileSystem::RenameFile(std::string_view from, std::string_view to) {
  const ResolvedPath source = Resolve(from);
  const ResolvedPath target = Resolve(to);
  CheckFailure(Op::kRename, target.hostPath, std::string(to));
  const auto it = files_.find(source.hostPath);
  if (it == files_.end()) throw RuntimeError(kFileNotFound, std::string(from));
  CheckWritable(target.hostPath, std::string(to));
  std::string content = std::move(it->second);
  files_.erase(it);
  files_[target.hostPath] = std::move(content);
  log_.push_back("rename " + source.hostPath + " -> " + target.hostPath);
}

void MemoryFileSystem::RemoveFile(std::string_view path) {
  const ResolvedPath resolved = Resolve(path);
  CheckFailure(Op::kRemove, resolved.hostPath, std::string(path));
  if (!files_.erase(resolved.hostPath)) throw RuntimeError(kFileNotFound, std::string(path));
  log_.push_back("remove " + resolved.hostPath);
}

std::unique_ptr<RandomAccessFile> MemoryFileSystem::OpenRandom(std::string_view path) {
  const std::string subject(path);
  const ResolvedPath resolved = Resolve(path);
  RequireParent(resolved.hostPath, subject);
  CheckFailure(Op::kOpenRandom, resolved.hostPath, subject);
  if (!files_.count(resolved.hostPath)) {
    CheckWritable(resolved.hostPath, subject);
    files_[resolved.hostPath];
  }
  log_.push_back("open " + resolved.hostPath);
  return std::make_unique<MemoryRandomAccessFile>(*this, resolved.hostPath, subject);
}

}  // namespace cw
