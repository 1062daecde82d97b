// Callers who play a script, any number of them at once: each step waits for its prompt on
// the caller's line and then types its reply and Enter. One poll over all their lines drives
// them, so a thousand doors need no thread each.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/caller.h"
#include "tests/support/program_run.h"

namespace cw::test {

class ScriptedCaller {
 public:
  ScriptedCaller(std::unique_ptr<ProgramRun> run, CallerScript script);

  // Each reply waits `seconds` after its prompt arrived, as a person reads before typing
  // (by default the reply goes as soon as the prompt is there).
  void ThinkFor(double seconds) { think_ = seconds; }
  // The caller stops before replying at step `step` (counted from 0) until Release().
  void HoldAt(size_t step) { holdAt_ = step; }
  void Release() { holdAt_ = kNoHold; }
  // Reads what has arrived and answers every prompt that has come.
  void Advance();
  // Nothing more to do for now: every step answered, the door ended, or held with the
  // held step's prompt arrived.
  bool Waiting();
  bool Held();
  bool Done() const { return next_ == script_.size(); }
  // When a reply that waits for the caller's thinking is due (steady clock seconds), or 0.
  double ReplyDue() const { return replyDue_; }
  size_t stepsAnswered() const { return next_; }
  const CallerScript& script() const { return script_; }
  // What the caller received (everything, once the door has ended).
  const std::string& Received() { return caller_.Received(); }
  ProgramRun& run() { return caller_.run(); }

 private:
  static constexpr size_t kNoHold = static_cast<size_t>(-1);
  Caller caller_;
  CallerScript script_;
  size_t next_ = 0;
  size_t holdAt_ = kNoHold;
  bool promptArrived_ = false;  // the next step's prompt has come
  double think_ = 0;
  double replyDue_ = 0;
};

// Drives the callers until each is Waiting() or `seconds` have passed; whether all were.
bool DriveCallers(const std::vector<ScriptedCaller*>& callers, double seconds);

// Waits for each caller's door to end (killing it after `seconds`); their exit statuses.
std::vector<int> WaitForDoors(const std::vector<ScriptedCaller*>& callers, double seconds);

}  // namespace cw::test
