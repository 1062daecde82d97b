// Text files as the programs use them: lines of code page 437 text ended by carriage return
// and line feed. Reading also takes a line feed alone or a carriage return alone as a line
// end (files edited on Linux), and a last line without an end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace cw {

std::vector<std::string> SplitLines(std::string_view content);

// Each line followed by carriage return and line feed.
std::string JoinLines(const std::vector<std::string>& lines);

// Reads lines one at a time from a whole file's content; reading past the last line is
// failure 62, as reading past the end of a DOS text file is.
class TextReader {
 public:
  TextReader(std::string content, std::string subject);
  bool AtEnd() const { return next_ >= lines_.size(); }
  const std::string& ReadLine();

 private:
  std::vector<std::string> lines_;
  std::string subject_;
  size_t next_ = 0;
};

TextReader OpenTextFile(FileSystem& files, std::string_view path);

}  // namespace cw
