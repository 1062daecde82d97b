// Where cwhost start tells the system operator what it ran and what changed. When the caller
// is on this program's standard input and output (a CHARMWRIGHT_COMn of "stdio" or
// "telnet:stdio", as under inetd, a systemd socket unit or a board that runs doors on the
// caller's terminal), nothing of it may reach the caller: it goes to standard error, or to
// the system log (ident cwhost) when standard error is the caller's line too (the same open
// file or terminal). Otherwise it goes to standard output, as cwhost show writes.
#pragma once

#include <string>
#include <string_view>

namespace cw {

class StartReport {
 public:
  StartReport();
  ~StartReport();
  StartReport(const StartReport&) = delete;
  StartReport& operator=(const StartReport&) = delete;

  // One line of the report; the caller escapes what came from files.
  void Line(std::string_view text);

 private:
  enum class Sink { kStandardOutput, kStandardError, kSystemLog };
  Sink sink_;
};

}  // namespace cw
