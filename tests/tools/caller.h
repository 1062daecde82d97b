// A caller playing the door through any program run: cwhost start on the caller's line, or a
// telnet client whose terminal shows what the door sent. It waits for the door's prompts in
// what the caller sees and answers them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/program_run.h"

namespace cw::test {

class Caller {
 public:
  enum class Sees {
    kLine,     // the run's caller line
    kConsole,  // the run's own terminal (a terminal program such as telnet)
  };
  Caller(ProgramRun& run, Sees sees) : run_(run), sees_(sees) {}

  // Waits for `text` after the point awaited last, and moves past it.
  ::testing::AssertionResult Await(std::string_view text, double seconds = 30);
  // Await(prompt), then the reply and Enter.
  ::testing::AssertionResult Answer(std::string_view prompt, std::string_view reply);
  void Type(std::string_view keys);
  const std::string& Received();

  // A visit of a witch's player that saves: the forest, the cottage, the strength spell
  // bought, the encounter's question answered yes, the night; the door then ends.
  ::testing::AssertionResult PlaySavingVisit();
  // The main menu's R: back to the host without saving.
  ::testing::AssertionResult LeaveAtOnce();

 private:
  ProgramRun& run_;
  Sees sees_;
  size_t seen_ = 0;
};

}  // namespace cw::test
