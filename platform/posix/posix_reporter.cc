/*
 * Splits a report into escaped lines and writes each at the first usable place: standard output,
 * standard error, then the system log. The place is chosen afresh for each line, starting from
 * failedBefore_, which only moves forward, so a place that failed is not tried again by later
 * reports. The system log counts as taking whatever reaches it, which ends the search.
 */
#include "platform/posix/posix_reporter.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/line_name.h"
#include "platform/posix/posix_caller_line.h"
#include "platform/report_text.h"

namespace cw {

namespace {

bool WriteWhole(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

PosixReporter::PosixReporter(ReportPlaces places) : places_(std::move(places)) {
  // Starting past standard output rules it out for good, as if it had already failed.
  if (!places_.standardOutputFirst) failedBefore_ = Place::kStandardError;
}

PosixReporter::~PosixReporter() {
  if (logOpen_) ::closelog();
}

PosixReporter::Place PosixReporter::FirstPlace(Place from) {
  auto theCallers = [&](int fd) {
    // A closed descriptor loses the report; one that the line took over would hand it to the
    // caller.
    if (::fcntl(fd, F_GETFD) < 0) return true;
    return (places_.line != nullptr && places_.line->Is(fd)) ||
           (places_.offCallersLines && IsAConfiguredLine(fd));
  };
  if (from == Place::kStandardOutput && !theCallers(STDOUT_FILENO)) return Place::kStandardOutput;
  if (from != Place::kSystemLog && !theCallers(STDERR_FILENO)) return Place::kStandardError;
  return Place::kSystemLog;
}

bool PosixReporter::ToSystemLog() {
  return FirstPlace(failedBefore_) == Place::kSystemLog;
}

void PosixReporter::LogLine(const std::string& line) {
  // openlog() may keep the pointer to the name, so it has to come from places_, which outlives the
  // closelog() in the destructor.
  if (!logOpen_) {
    ::openlog(places_.program.c_str(), LOG_PID, LOG_USER);
    logOpen_ = true;
  }
  ::syslog(places_.priority, "%s", line.c_str());
}

bool PosixReporter::WriteAt(Place place, const std::string& line) {
  switch (place) {
    case Place::kStandardOutput:
      return WriteWhole(STDOUT_FILENO, line + "\n");
    case Place::kStandardError:
      return WriteWhole(STDERR_FILENO, places_.errorPrefix + line + "\n");
    case Place::kSystemLog:
      LogLine(line);
      return true;
  }
  return true;
}

void PosixReporter::Report(std::string_view text) {
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    const std::string line = EscapeForReport(text.substr(start, end - start));
    Place place = FirstPlace(failedBefore_);
    // A failed write may have left part of the line behind; the next place gets the whole line
    // again.
    while (!WriteAt(place, line)) {
      // Said at the next place, with why, and the report goes on there.
      const std::string reason = std::strerror(errno);
      const char* where = place == Place::kStandardOutput ? "standard output" : "standard error";
      failedBefore_ = place == Place::kStandardOutput ? Place::kStandardError : Place::kSystemLog;
      place = FirstPlace(failedBefore_);
      // The result can be ignored: the loop writes the line itself here next, and a failure then
      // moves on.
      WriteAt(place, std::string("the report could not be written on ") + where + " (" + reason +
                         "); it goes on here");
    }
    if (end == std::string_view::npos) break;
    // A text ending in a newline gives a last empty line: "a\n" goes out as "a" and "".
    start = end + 1;
  }
}

}  // namespace cw
