#include "platform/text_file.h"

#include <algorithm>

#include "platform/basic_text.h"
#include "platform/file_failure.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// What a reader reads at a time at most.
constexpr size_t kReadBuffer = 4096;

// A reader's buffer for `file`: the file's length and a byte more, up to kReadBuffer, so that a
// short file (the host's files are a few lines long) is read in the same reads as with the
// whole buffer, the first taking all of it, while its buffer takes only the room it needs.
// A file whose length cannot be told gets the whole buffer: reading it tells what is wrong.
size_t BufferSize(InputFile& file) {
  try {
    const int64_t length = file.Length();
    if (length >= 0 && static_cast<uint64_t>(length) < kReadBuffer) {
      return static_cast<size_t>(length) + 1;
    }
  } catch (const RuntimeError&) {
  }
  return kReadBuffer;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

LineReader::LineReader(std::unique_ptr<InputFile> file, size_t limit)
    : owned_(std::move(file)),
      file_(*owned_),
      limit_(limit),
      bufferSize_(BufferSize(file_)),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferSize_)) {}

LineReader::LineReader(InputFile& file, size_t limit)
    : file_(file),
      limit_(limit),
      bufferSize_(BufferSize(file_)),
      buffer_(std::make_unique_for_overwrite<char[]>(bufferSize_)) {}

bool LineReader::Fill() {
  if (atEnd_) return false;
  begin_ = 0;
  end_ = file_.Read(buffer_.get(), bufferSize_);
  atEnd_ = end_ == 0;
  return !atEnd_;
}

bool LineReader::Next(std::string& line, const ByteSink& sink) {
  line.clear();
  cut_ = false;
  if (skipLineFeed_) {
    if (begin_ == end_) Fill();
    if (begin_ < end_ && buffer_[begin_] == '\n') ++begin_;
    skipLineFeed_ = false;
  }
  bool any = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      // A last line without a line end counts when it holds anything.
      if (any) ++lineNumber_;
      return any;
    }
    const char* start = buffer_.get() + begin_;
    const char* limit = buffer_.get() + end_;
    const char* stop = std::find_if(start, limit, IsLineEnd);
    const std::string_view piece(start, static_cast<size_t>(stop - start));
    if (!piece.empty()) {
      any = true;
      const size_t room = limit_ - std::min(limit_, line.size());
      line.append(piece.substr(0, room));
      if (piece.size() > room) cut_ = true;
      if (sink) sink(piece);
    }
    begin_ += piece.size();
    if (begin_ < end_) {
      skipLineFeed_ = buffer_[begin_] == '\r';
      ++begin_;
      ++lineNumber_;
      return true;
    }
  }
}

std::string LineReader::ReadLine(const ByteSink& sink) {
  std::string line;
  if (!Next(line, sink)) {
    ThrowFileError(kInputPastEnd, file_.subject(), file_.hostPath(),
                   "the file ends after " + std::to_string(lineNumber_) +
                       (lineNumber_ == 1 ? " line" : " lines"));
  }
  return line;
}

LineReader OpenTextFile(FileSystem& files, std::string_view path, size_t limit) {
  return LineReader(files.OpenInput(path), limit);
}

TextSearch::TextSearch(std::string_view wanted, bool ignoreCase)
    : wanted_(ignoreCase ? UpperCase(wanted) : std::string(wanted)), ignoreCase_(ignoreCase) {}

void TextSearch::Feed(std::string_view piece) {
  if (found_ || piece.empty()) return;
  // What a match can use: the end of what came before and this piece.
  std::string text = tail_;
  text += ignoreCase_ ? UpperCase(piece) : std::string(piece);
  if (text.find(wanted_) != std::string::npos) {
    found_ = true;
    return;
  }
  const size_t keep = wanted_.empty() ? 0 : wanted_.size() - 1;
  tail_ = text.substr(text.size() - std::min(keep, text.size()));
}

void TextSearch::Reset() {
  tail_.clear();
  found_ = false;
}

ByteSink TextSearch::Sink() {
  return [this](std::string_view piece) { Feed(piece); };
}

std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (IsLineEnd(c)) {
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

}  // namespace cw
