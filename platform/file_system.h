// Files, reached by DOS path texts (see dos_path.h). Each call opens, works and closes;
// failures throw RuntimeError with the error number of the condition.
// Abstract so that tests can use a file tree in memory with failures on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cw {

// A file open for reading and writing by position (fixed-length records). Shared: nothing
// is locked, other programs may use the file at the same time. Closed when destroyed.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual int64_t Length() = 0;
  // Reads up to `size` bytes at `offset`; fewer at the end of the file.
  virtual std::string ReadAt(int64_t offset, size_t size) = 0;
  // Writes all of `data` at `offset` in one write and flushes it to the disk. A write that
  // fails leaves the file's length as it was.
  virtual void WriteAt(int64_t offset, std::string_view data) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of an existing file (53 when it does not exist).
  virtual std::string ReadFile(std::string_view path) = 0;
  // Appends to a file, creating it when missing. A failed append leaves the file as it was.
  virtual void AppendFile(std::string_view path, std::string_view bytes) = 0;
  // Creates or truncates a file, writes it and flushes it to the disk.
  virtual void WriteFile(std::string_view path, std::string_view bytes) = 0;
  // Renames a file, replacing `to` in one step when it exists, and makes that durable.
  virtual void RenameFile(std::string_view from, std::string_view to) = 0;
  virtual void RemoveFile(std::string_view path) = 0;
  // Opens for random access, creating the file empty when it does not exist.
  virtual std::unique_ptr<RandomAccessFile> OpenRandom(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;

  // Replaces a file's content so that a crash or a full disk leaves the old or the new
  // content, never a torn file: a temporary file beside it, flushed, renamed over it.
  void ReplaceFile(std::string_view path, std::string_view bytes);

  // The temporary file that ReplaceFile writes beside `path`.
  static std::string TemporaryNameFor(std::string_view path);
};

}  // namespace cw
