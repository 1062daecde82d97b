// The caller's line as descriptors the launching program lent: the door's own standard input
// and output ("stdio"), or descriptor N ("fd:N"): a terminal, a pipe or a socket. A lent
// descriptor stays as it was handed over: its open file description is shared with the
// launcher, so setting O_NONBLOCK on it would change the launcher's descriptor too. Output
// goes through a descriptor of the door's own instead (the same terminal or pipe opened
// again, non-blocking), or through send() without waiting on a socket, or, where neither is
// possible, one byte at a time once poll() says there is room; input is read the same ways. A lent
// terminal is set raw for the visit and given its settings back at the end.
#pragma once

#include <sys/stat.h>
#include <termios.h>

#include <optional>
#include <string>

#include "platform/posix/line_end.h"

namespace cw {

class StreamLine : public LineEnd {
 public:
  StreamLine() = default;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;
  ~StreamLine() override;

  // Takes the lent descriptors for the port `subject` names (for reports). Throws
  // RuntimeError 68 when they are not open or are no line.
  void Open(int readFd, int writeFd, const std::string& subject, int64_t speed);

  ssize_t WriteSome(std::string_view bytes) override;
  ssize_t ReadSome(char* buffer, size_t size) override;
  bool writesWhenReady() const override { return way_ == Way::kByteByByte; }
  int outputFd() const override { return ownWriteFd_ >= 0 ? ownWriteFd_ : writeFd_; }

  // Puts a lent terminal's own settings back.
  void RestoreSettings();
  const std::optional<termios>& savedSettings() const { return savedSettings_; }

 private:
  enum class Way {
    kOwnDescriptor,  // the same file opened again, non-blocking
    kSend,           // a socket: send() without waiting
    kByteByByte,     // one byte per write once poll() says there is room
  };
  // How output goes and input comes, from what fstat() said of the two descriptors.
  void ChooseWays(const struct stat& in, const struct stat& out);

  Way way_ = Way::kByteByByte;
  int ownWriteFd_ = -1;
  // Input: a socket is read with recv() without waiting, anything that can be opened again
  // through a descriptor of the door's own, non-blocking (the output's own one, for one
  // terminal or pipe both ways); otherwise after poll().
  bool readSocket_ = false;
  int ownReadFd_ = -1;
  std::optional<termios> savedSettings_;
};

}  // namespace cw
