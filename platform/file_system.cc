#include "platform/file_system.h"

namespace cw {

std::string FileSystem::TemporaryNameFor(std::string_view path) {
  return std::string(path) + ".$$$";
}

void FileSystem::ReplaceFile(std::string_view path, std::string_view bytes) {
  const std::string temporary = TemporaryNameFor(path);
  WriteFile(temporary, bytes);
  RenameFile(temporary, path);
}

}  // namespace cw
