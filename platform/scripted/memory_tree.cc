// The memory tree as a test sets it up and looks at it (memory_file_system.h); the file
// layer's primitives over it are in memory_file_system.cc.
#include "platform/scripted/memory_file_system.h"

namespace cw {

namespace {

// A path directly under the root, or one with no slash, gives "/", so climbing step by step ends
// there: "/a/b" gives "/a", then "/".
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

void MemoryFileSystem::SetDrive(char letter, std::string hostDir) {
  drives_[letter] = std::move(hostDir);
}

void MemoryFileSystem::SetCurrentDirectory(std::string hostDir) {
  cwd_ = Normalize(hostDir);
  MakeDirectory(cwd_);
}

// Adds the directory and those above it: "/a/b" puts "/a/b" and then "/a" in dirs_. The root ends
// the loop and is not added.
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
  // A new node takes over the path, so a file still open on the old node keeps its old bytes, and
  // the old mode and owner are not carried over.
  files_[path] = NewNode(std::move(content));
}

void MemoryFileSystem::AppendToFile(const std::string& hostPath, std::string_view bytes) {
  const std::string path = Normalize(hostPath);
  // A missing path gets an empty pointer here, which must be filled at once because GetFile and
  // the other lookups follow it unchecked. An existing node grows in place, so files open on it
  // see the new bytes.
  std::shared_ptr<Node>& node = files_[path];
  if (!node) node = NewNode("");
  node->content += bytes;
}

void MemoryFileSystem::RemoveHostFile(const std::string& hostPath) {
  files_.erase(Normalize(hostPath));
}

void MemoryFileSystem::SetReadOnly(const std::string& hostPath, bool readOnly) {
  if (readOnly) {
    readOnly_.insert(Normalize(hostPath));
  } else {
    readOnly_.erase(Normalize(hostPath));
  }
}

void MemoryFileSystem::SetMode(const std::string& hostPath, uint32_t mode) {
  const std::string path = Normalize(hostPath);
  if (const auto it = files_.find(path); it != files_.end()) it->second->mode = mode;
  // Indexing dirNodes_ makes an entry, so the check in dirs_ keeps paths that are no directory out
  // of it.
  if (dirs_.count(path)) dirNodes_[path].mode = mode;
}

void MemoryFileSystem::SetOwner(const std::string& hostPath, uint32_t uid, uint32_t gid) {
  const std::string path = Normalize(hostPath);
  if (const auto it = files_.find(path); it != files_.end()) {
    it->second->uid = uid;
    it->second->gid = gid;
  }
  if (dirs_.count(path)) {
    dirNodes_[path].uid = uid;
    dirNodes_[path].gid = gid;
  }
}

std::optional<std::string> MemoryFileSystem::GetFile(const std::string& hostPath) const {
  const auto it = files_.find(Normalize(hostPath));
  if (it == files_.end()) return std::nullopt;
  return it->second->content;
}

// Looks at files alone: a directory gives nullopt even after SetMode.
std::optional<uint32_t> MemoryFileSystem::Mode(const std::string& hostPath) const {
  const auto it = files_.find(Normalize(hostPath));
  if (it == files_.end()) return std::nullopt;
  return it->second->mode;
}

std::optional<std::pair<uint32_t, uint32_t>> MemoryFileSystem::Owner(
    const std::string& hostPath) const {
  const auto it = files_.find(Normalize(hostPath));
  if (it == files_.end()) return std::nullopt;
  return std::make_pair(it->second->uid, it->second->gid);
}

std::vector<std::string> MemoryFileSystem::FileNames(const std::string& hostDir) const {
  const std::string dir = Normalize(hostDir);
  // The closing slash keeps "/ab" out of a listing of "/a"; the root already ends in one. For
  // "/a", "/a/b" yields "b", while "/a/b/c" is dropped for its further slash. Directories are
  // listed too, after the files.
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  std::vector<std::string> names;
  auto collect = [&](const std::string& path) {
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path.find('/', prefix.size()) == std::string::npos) {
      names.push_back(path.substr(prefix.size()));
    }
  };
  for (const auto& [path, node] : files_) collect(path);
  for (const std::string& path : dirs_) collect(path);
  return names;
}

}  // namespace cw
