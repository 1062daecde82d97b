/*
 * Makes and deletes scratch directories, and moves whole files in and out as raw bytes, without
 * newline translation.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cw::test {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so the pattern must be writable and afterwards holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "cwtest.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteHostFile(const std::string& path, std::string_view content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool HostFileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace cw::test
