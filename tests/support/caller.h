// Whoever drives a real program of the build: waits for its prompts in what has been received,
// answers them and types keys. It sees the program's line (a door's caller, cwhost start's)
// or its console (the local console of a door in local mode, the terminal of a telnet client,
// cwsetup's screen). Scripts of prompts and replies are played by the same driver, one caller
// at a time here, or many at once by ScriptedCaller (caller_script.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/printable.h"
#include "tests/support/program_run.h"

namespace cw::test {

// One step of a caller's script: the prompt is awaited after the one awaited last, then the
// reply is typed followed by Enter.
struct ScriptStep {
  std::string prompt;
  std::string reply;
  std::string note = "";  // what the step is, for failure messages
  bool typed = true;      // false: the prompt is only awaited, nothing is typed
};
using CallerScript = std::vector<ScriptStep>;

// A step that only awaits `text`.
ScriptStep Awaited(std::string text, std::string note = "");

class Caller {
 public:
  enum class Sees {
    kLine,     // the run's caller line
    kConsole,  // the run's own terminal: a door's local console, a telnet client's screen
  };
  // A caller of `run`, which failure messages call `program` ("the door").
  Caller(ProgramRun& run, Sees sees, std::string program = "the program");
  // The same, owning the run.
  Caller(std::unique_ptr<ProgramRun> run, Sees sees, std::string program = "the program");

  // Waits for `text` in what was received after the point awaited last, and moves past it.
  ::testing::AssertionResult Await(std::string_view text, double seconds = 30);
  // Await(prompt), then the reply and Enter.
  ::testing::AssertionResult Answer(std::string_view prompt, std::string_view reply);
  // Each step of `script` in turn; a failure names the step.
  ::testing::AssertionResult Play(const CallerScript& script);
  // Without waiting: whether `text` has arrived after the point awaited last; if so, moves
  // past it.
  bool Arrived(std::string_view text);
  void Type(std::string_view keys);
  // Everything received so far.
  const std::string& Received();
  // What was received after the point awaited last.
  std::string Unread();
  // Waits for the program to end (killing it after `seconds`); its exit status.
  int End(double seconds = 30) { return run_->Wait(seconds); }
  ProgramRun& run() { return *run_; }

 private:
  std::unique_ptr<ProgramRun> owned_;
  ProgramRun* run_;
  Sees sees_;
  std::string program_;
  size_t seen_ = 0;
};

}  // namespace cw::test
