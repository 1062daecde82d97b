// A command line or description that cwhost cannot use; its text is shown as it is.
#pragma once

#include <stdexcept>

namespace cw {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace cw
