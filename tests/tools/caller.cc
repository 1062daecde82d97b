/*
 * Plays a scripted caller against a running program: each step waits for a prompt in the received
 * text, then types a reply and a carriage return. A visit chains such steps and stops at the first
 * prompt that does not arrive. One offset into the received text is carried from step to step, so
 * prompts must be awaited in the order they come.
 */
#include "tests/tools/caller.h"

#include <algorithm>

#include "tests/e2e/door_session.h"

namespace cw::test {

::testing::AssertionResult Caller::Await(std::string_view text, double seconds) {
  const bool arrived = sees_ == Sees::kLine ? run_.WaitForLine(text, seconds, seen_)
                                            : run_.WaitForConsole(text, seconds, seen_);
  const std::string& received = Received();
  if (!arrived) {
    return ::testing::AssertionFailure()
           << "\"" << Printable(text) << "\" did not arrive; after what was awaited last came \""
           << Printable(received.substr(std::min(seen_, received.size()))) << "\""
           << (run_.Running() ? "" : " and the program ended");
  }
  // Searching from the old offset keeps an earlier copy of a repeated prompt from matching: after
  // "<More>" found at 40, the next search starts at 46.
  seen_ = received.find(text, seen_) + text.size();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Caller::Answer(std::string_view prompt, std::string_view reply) {
  auto arrived = Await(prompt);
  // Nothing is typed after a failed wait, so a reply cannot land on another prompt.
  if (arrived) Type(std::string(reply) + "\r");
  return arrived;
}

void Caller::Type(std::string_view keys) {
  if (sees_ == Sees::kLine) {
    run_.SendLine(keys);
  } else {
    run_.SendConsole(keys);
  }
}

const std::string& Caller::Received() {
  return sees_ == Sees::kLine ? run_.lineOutput() : run_.consoleOutput();
}

::testing::AssertionResult Caller::PlaySavingVisit() {
  // An empty reply sends Enter alone.
  for (const auto& [prompt, reply] : std::initializer_list<std::pair<const char*, const char*>>{
           {"  > ", "E"},   // the main menu
           {"<More>", ""},  // four forest screens
           {"<More>", ""},
           {"<More>", ""},
           {"<More>", ""},
           {"]: ", "S"},    // the cottage menu: the strength spell
           {"]o. ", "Y"},   // its price
           {"<More>", ""},  // the potion
           {"<More>", ""},  // the gain
           {"]: ", "N"},    // the cottage menu again: no more
           {"[N]o ", "Y"},  // the encounter's question
           {"<More>", ""},
           {"<More>", ""}}) {
    if (auto step = Answer(prompt, reply); !step) return step << " (answering " << prompt << ")";
  }
  // This waits for the text only, not for the program to end.
  return Await("Entering the 'Other Places' Square");
}

::testing::AssertionResult Caller::LeaveAtOnce() {
  if (auto menu = Answer("  > ", "R"); !menu) return menu;
  return Await("Entering the 'Other Places' Square");
}

}  // namespace cw::test
