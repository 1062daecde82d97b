// The RuntimeError an action ends with, for tests that look at every part of a failure.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime_error.h"

namespace cw::test {

// The failure `action` throws; a test failure (and an empty error) when it throws none.
inline RuntimeError FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return RuntimeError(0, "");
}

}  // namespace cw::test
