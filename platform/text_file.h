// Text files as the programs use them: lines of code page 437 text ended by carriage return
// and line feed. Reading also takes a line feed alone or a carriage return alone as a line
// end (files edited on Linux), and a last line without an end.
//
// Files are read line by line, never whole: a LineReader keeps at most `limit` bytes of a
// line and skips the rest, and can hand every byte of the line, in pieces, to a sink, so
// that a line of any length is copied or searched without being held.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace cw {

// What the door keeps of a line of its host files: far more than any of their fields holds
// (a directory of 31 characters, a name of 30, a number), and little memory whatever a file
// holds.
constexpr size_t kLineLimit = 4096;

// Receives the bytes of a line in pieces, without its line end.
using ByteSink = std::function<void(std::string_view)>;

class LineReader {
 public:
  LineReader(std::unique_ptr<InputFile> file, size_t limit = kLineLimit);
  // Reads a file that someone else keeps open.
  LineReader(InputFile& file, size_t limit = kLineLimit);

  // The next line: its first `limit` bytes into `line`, every byte of it to `sink` when one
  // is given. False at the end of the file.
  bool Next(std::string& line, const ByteSink& sink = nullptr);
  // The same, where reading past the last line is failure 62, as reading past the end of a
  // DOS text file is.
  std::string ReadLine(const ByteSink& sink = nullptr);
  // Whether the line read last was longer than the limit (and so was cut).
  bool cut() const { return cut_; }
  // The number of the line read last, counted from 1.
  int64_t lineNumber() const { return lineNumber_; }
  InputFile& file() { return file_; }

 private:
  // Reads more of the file; false at its end.
  bool Fill();

  std::unique_ptr<InputFile> owned_;
  InputFile& file_;
  size_t limit_;
  size_t bufferSize_;
  std::unique_ptr<char[]> buffer_;  // uninitialised: only what is read is written
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
  bool skipLineFeed_ = false;  // the last line ended with a carriage return
  bool cut_ = false;
  int64_t lineNumber_ = 0;
};

// Opens an existing text file for reading (53 when it does not exist).
LineReader OpenTextFile(FileSystem& files, std::string_view path, size_t limit = kLineLimit);

// Looks for a text anywhere in a line handed over in pieces, as a sink receives it.
class TextSearch {
 public:
  // With `ignoreCase`, both sides are compared in capitals (UpperCase).
  TextSearch(std::string_view wanted, bool ignoreCase);
  void Feed(std::string_view piece);
  bool found() const { return found_; }
  // Starts again for another line.
  void Reset();
  // A sink that feeds this search.
  ByteSink Sink();

 private:
  std::string wanted_;
  bool ignoreCase_;
  std::string tail_;  // the last bytes fed, which a match may go on from
  bool found_ = false;
};

// Splits text held in memory into lines by the same rules.
std::vector<std::string> SplitLines(std::string_view content);

// Each line followed by carriage return and line feed.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace cw
