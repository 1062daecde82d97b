// The reporter seam: where a program tells the system operator what went wrong, one line at a
// time, never where the caller could see it.
#pragma once

#include <string_view>

namespace cw {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // Sends `text`, one or more lines separated by line feeds, to the system operator, each
  // line with its control bytes shown escaped (see report_text.h).
  virtual void Report(std::string_view text) = 0;
};

}  // namespace cw
