#include "tests/support/caller_script.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace cw::test {

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ScriptedCaller::ScriptedCaller(std::unique_ptr<ProgramRun> run, CallerScript script)
    : caller_(std::move(run), Caller::Sees::kLine, "the door"), script_(std::move(script)) {}

void ScriptedCaller::Advance() {
  while (next_ < script_.size()) {
    const ScriptStep& step = script_[next_];
    // The held step's prompt is looked for without moving past it, so that Release() finds
    // it again; a caller still thinking has seen its prompt already (and moved past it).
    promptArrived_ = replyDue_ != 0     ? true
                     : next_ == holdAt_ ? caller_.Unread().find(step.prompt) != std::string::npos
                                        : caller_.Arrived(step.prompt);
    if (!promptArrived_ || next_ == holdAt_) return;
    if (step.typed && think_ > 0) {
      if (replyDue_ == 0) replyDue_ = Now() + think_;
      if (Now() < replyDue_) return;
      replyDue_ = 0;
    }
    if (step.typed) {
      try {
        caller_.Type(step.reply + "\r");
      } catch (const std::runtime_error&) {
        return;  // the line is gone; the door has ended or is ending
      }
    }
    ++next_;
  }
}

bool ScriptedCaller::Held() {
  return next_ == holdAt_ && promptArrived_;
}

bool ScriptedCaller::Waiting() {
  return Done() || Held() || !caller_.run().Running();
}

bool DriveCallers(const std::vector<ScriptedCaller*>& callers, double seconds) {
  const double end = Now() + seconds;
  std::vector<pollfd> lines;
  for (;;) {
    lines.clear();
    double due = Now() + 0.05;
    for (ScriptedCaller* caller : callers) {
      caller->Advance();
      if (!caller->Waiting()) lines.push_back({caller->run().line().master(), POLLIN, 0});
      if (caller->ReplyDue() > 0) due = std::min(due, caller->ReplyDue());
    }
    if (lines.empty()) return true;
    if (Now() >= end) return false;
    // A door that ends does not show on its line (the test holds the line's other end), so
    // the wait is short enough to notice it; a caller thinking wakes when its reply is due.
    const double millis = std::max(0.0, (due - Now()) * 1000);
    ::poll(lines.data(), lines.size(), static_cast<int>(millis) + 1);
  }
}

std::vector<int> WaitForDoors(const std::vector<ScriptedCaller*>& callers, double seconds) {
  const double end = Now() + seconds;
  std::vector<int> statuses;
  for (ScriptedCaller* caller : callers) {
    statuses.push_back(caller->run().Wait(std::max(0.1, end - Now())));
  }
  return statuses;
}

}  // namespace cw::test
