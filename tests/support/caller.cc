/*
 * Waits for text in a program's output and types replies, with seen_ marking the end of the text
 * matched last. Await and Arrived search from there and move it only on a match, so texts must be
 * awaited in the order they come, and a failed wait leaves the position as it was. Play runs its
 * steps through Answer or Await and stops at the first that fails.
 */
#include "tests/support/caller.h"

#include <algorithm>

namespace cw::test {

ScriptStep Awaited(std::string text, std::string note) {
  return {std::move(text), "", std::move(note), false};
}

Caller::Caller(ProgramRun& run, Sees sees, std::string program)
    : run_(&run), sees_(sees), program_(std::move(program)) {}

// owned_ is declared before run_ and so is initialised first; run_ can then take its pointer.
Caller::Caller(std::unique_ptr<ProgramRun> run, Sees sees, std::string program)
    : owned_(std::move(run)), run_(owned_.get()), sees_(sees), program_(std::move(program)) {}

::testing::AssertionResult Caller::Await(std::string_view text, double seconds) {
  const bool arrived = sees_ == Sees::kLine ? run_->WaitForLine(text, seconds, seen_)
                                            : run_->WaitForConsole(text, seconds, seen_);
  if (!arrived) {
    return ::testing::AssertionFailure()
           << "\"" << Printable(text) << "\" did not arrive; after what was awaited last came \""
           << Printable(Unread()) << "\"" << (run_->Running() ? "" : " and " + program_ + " ended");
  }
  // More than the awaited text may have arrived, so seen_ stops right behind the match: 5 bytes
  // found at 12 make it 17, and the rest stays unread.
  seen_ = Received().find(text, seen_) + text.size();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Caller::Answer(std::string_view prompt, std::string_view reply) {
  auto arrived = Await(prompt);
  if (arrived) Type(std::string(reply) + "\r");
  return arrived;
}

::testing::AssertionResult Caller::Play(const CallerScript& script) {
  for (size_t i = 0; i < script.size(); ++i) {
    const ScriptStep& step = script[i];
    auto done = step.typed ? Answer(step.prompt, step.reply) : Await(step.prompt);
    if (!done) {
      return done << " (step " << i + 1 << " of " << script.size()
                  << (step.note.empty() ? "" : ", " + step.note) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

bool Caller::Arrived(std::string_view text) {
  const size_t at = Received().find(text, seen_);
  if (at == std::string::npos) return false;
  seen_ = at + text.size();
  return true;
}

void Caller::Type(std::string_view keys) {
  if (sees_ == Sees::kLine) {
    run_->SendLine(keys);
  } else {
    run_->SendConsole(keys);
  }
}

const std::string& Caller::Received() {
  return sees_ == Sees::kLine ? run_->lineOutput() : run_->consoleOutput();
}

std::string Caller::Unread() {
  const std::string& received = Received();
  // substr throws for a start beyond the end, hence the cap.
  return received.substr(std::min(seen_, received.size()));
}

}  // namespace cw::test
