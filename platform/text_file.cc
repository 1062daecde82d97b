#include "platform/text_file.h"

#include "platform/runtime_error.h"

namespace cw {

std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

TextReader::TextReader(std::string content, std::string subject)
    : lines_(SplitLines(content)), subject_(std::move(subject)) {}

const std::string& TextReader::ReadLine() {
  if (AtEnd()) throw RuntimeError(kInputPastEnd, subject_);
  return lines_[next_++];
}

TextReader OpenTextFile(FileSystem& files, std::string_view path) {
  return TextReader(files.ReadFile(path), std::string(path));
}

}  // namespace cw
