// Where cwhost start tells the system operator what it ran and what changed: on standard
// output, as cwhost show writes, unless standard output is a caller's line (what a
// CHARMWRIGHT_COMn names: "stdio" or "telnet:stdio" as under inetd, a systemd socket unit or
// a board that runs doors on the caller's terminal, or that terminal's device; a value that
// names no line counts as "stdio", since the caller may be there). Nothing of it
// may reach the caller: it then goes to standard error, or to the system log (ident cwhost)
// when standard error is a caller's line too (the same open file or terminal). A place that
// fails (a full disk behind standard output) hands the report on to the next, saying so.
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
  // Goes on at `next`, saying `why` there first.
  void Fall(Sink next, const std::string& why);
  Sink sink_;
};

}  // namespace cw
