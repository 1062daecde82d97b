// A fresh temporary directory for a test, and plain reads and writes of the files in it.
#pragma once

#include <string>
#include <string_view>

namespace cw::test {

// A fresh directory under the system's temporary directory, removed with its content when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadHostFile(const std::string& path);  // "" when missing
// Writes a file whole, creating the directories on its way.
void WriteHostFile(const std::string& path, std::string_view content);
bool HostFileExists(const std::string& path);

}  // namespace cw::test
