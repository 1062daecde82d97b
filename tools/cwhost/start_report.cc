/*
 * Chooses where the report goes when the object is built, then moves only forward: standard
 * output, standard error, system log. Line() tries the place held in sink_; on failure Fall()
 * moves sink_ on, and Line() writes the same text there.
 */
#include "tools/cwhost/start_report.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/line_name.h"

namespace cw {

StartReport::StartReport() : sink_(Sink::kStandardOutput) {
  if (!IsAConfiguredLine(STDOUT_FILENO)) return;
  if (IsAConfiguredLine(STDERR_FILENO)) {
    sink_ = Sink::kSystemLog;
    ::openlog("cwhost", LOG_PID, LOG_USER);
  } else {
    sink_ = Sink::kStandardError;
  }
}

StartReport::~StartReport() {
  if (sink_ == Sink::kSystemLog) ::closelog();
}

void StartReport::Line(std::string_view text) {
  // A string_view need not end in a null byte, which "%s" needs.
  const std::string line(text);
  // A report that cannot be written where it goes is said where the next place is, with
  // why, and goes on there: it is never lost without a word.
  if (sink_ == Sink::kStandardOutput) {
    // Flushing each line brings out a write error now, while this line can still be repeated
    // elsewhere.
    if (std::printf("%s\n", line.c_str()) >= 0 && std::fflush(stdout) == 0) return;
    const std::string reason = std::strerror(errno);
    std::clearerr(stdout);
    Fall(Sink::kStandardError,
         "the report could not be written on standard output (" + reason + "); it goes on here");
  }
  // Tested afresh, not as an else: Fall() may have set sink_ to standard error or straight to the
  // system log.
  if (sink_ == Sink::kStandardError) {
    if (std::fprintf(stderr, "cwhost: %s\n", line.c_str()) >= 0 && std::fflush(stderr) == 0) {
      return;
    }
    const std::string reason = std::strerror(errno);
    std::clearerr(stderr);
    Fall(Sink::kSystemLog,
         "the report could not be written on standard error (" + reason + "); it goes on here");
  }
  ::syslog(LOG_NOTICE, "%s", line.c_str());
}

void StartReport::Fall(Sink next, const std::string& why) {
  sink_ = next;
  if (next == Sink::kSystemLog) {
    ::openlog("cwhost", LOG_PID, LOG_USER);
    ::syslog(LOG_NOTICE, "%s", why.c_str());
  } else if (std::fprintf(stderr, "cwhost: %s\n", why.c_str()) < 0 || std::fflush(stderr) != 0) {
    std::clearerr(stderr);
    // Recurses once at most, since the system log branch never calls Fall().
    Fall(Sink::kSystemLog, why);
  }
}

}  // namespace cw
