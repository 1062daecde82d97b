#include "tools/cwhost/start_report.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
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
  const std::string line(text);
  switch (sink_) {
    case Sink::kStandardOutput:
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      break;
    case Sink::kStandardError:
      std::fprintf(stderr, "cwhost: %s\n", line.c_str());
      break;
    case Sink::kSystemLog:
      ::syslog(LOG_NOTICE, "%s", line.c_str());
      break;
  }
}

}  // namespace cw
