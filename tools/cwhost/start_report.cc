#include "tools/cwhost/start_report.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace cw {

namespace {

// Whether some COM port's variable puts the caller on standard input and output.
bool CallerOnStandardIo() {
  for (char port = '1'; port <= '4'; ++port) {
    const char* value = std::getenv((std::string("CHARMWRIGHT_COM") + port).c_str());
    if (value == nullptr) continue;
    const std::string line = value;
    if (line == "stdio" || line == "telnet:stdio") return true;
  }
  return false;
}

// Whether two descriptors reach the same file, pipe, socket or terminal.
bool SameFile(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

StartReport::StartReport() : sink_(Sink::kStandardOutput) {
  if (!CallerOnStandardIo()) return;
  if (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO)) {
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
