// Where a program's reports go on Linux: the first of standard output (for a program whose
// report is its output, as cwhost start's), standard error and the system log (syslog, ident
// the program's name) that is not the caller's line. A descriptor counts as the caller's line
// when it is the same terminal or file as the open line, or as any line a CHARMWRIGHT_COMn
// names (or fails to name: such a value counts as stdio). A place that cannot take a report
// (a full disk behind it, a closed descriptor) hands it on to the next, saying so there
// first, so that no report is lost without a word.
#pragma once

#include <string>

#include "platform/reporter.h"

namespace cw {

class PosixCallerLine;

struct ReportPlaces {
  std::string program = "";  // the system log's ident: "cwright1", "cwsetup"
  // Whether the program may run on a caller's line (the door, cwhost start): then no line
  // that a CHARMWRIGHT_COMn names is a place for a report either.
  bool offCallersLines = false;
  const PosixCallerLine* line = nullptr;  // the door's line, never a place for a report
  bool standardOutputFirst = false;       // the report is the program's output
  // Written before each line on standard error (where a report that is a program's output
  // needs to say whose it is), e.g. "cwhost: ".
  std::string errorPrefix = "";
  int priority = 3;  // of the system log: LOG_ERR; LOG_NOTICE (5) for a report of what ran
};

class PosixReporter : public Reporter {
 public:
  explicit PosixReporter(ReportPlaces places);
  ~PosixReporter() override;
  PosixReporter(const PosixReporter&) = delete;
  PosixReporter& operator=(const PosixReporter&) = delete;

  void Report(std::string_view text) override;

  // Never reports on `line` (the door's caller's line, which the reporter warns about too).
  void KeepOff(const PosixCallerLine& line) { places_.line = &line; }
  // Whether the next report goes to the system log.
  bool ToSystemLog();

 private:
  enum class Place { kStandardOutput, kStandardError, kSystemLog };
  // The first place from `from` on that may take a report now.
  Place FirstPlace(Place from);
  // Writes one line at `place`; false when it could not.
  bool WriteAt(Place place, const std::string& line);
  void LogLine(const std::string& line);

  ReportPlaces places_;
  Place failedBefore_ = Place::kStandardOutput;  // places before this one failed
  bool logOpen_ = false;
};

}  // namespace cw
