#include "platform/file_system.h"

#include "platform/runtime_error.h"

namespace cw {

std::string FileSystem::TemporaryNameFor(std::string_view path) {
  return std::string(path) + ".$$$";
}

void FileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  const std::string temporary = TemporaryNameFor(path);
  try {
    WriteFile(temporary, bytes);
    RenameFile(temporary, path);
  } catch (const RuntimeError&) {
    // The old file stands; a half-written temporary file is of no use to anyone.
    try {
      if (FileExists(temporary)) RemoveFile(temporary);
    } catch (const RuntimeError&) {
    }
    throw;
  }
}

}  // namespace cw
