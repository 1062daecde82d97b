// The door's ways out other than a saved visit: back to the host from the main menu, a
// caller who hangs up, the inactivity limit and the time limit. None of them saves.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

using namespace ansi;

const char kInactive[] = "No input in 5 minutes!  Returning to BBS.";

// Where in the strength spell the caller stops answering: the step of StrengthSpell() whose
// prompt is awaited but not answered, or the cottage menu's prompt after the spell.
enum class Stop { kQuestion = 1, kPotion = 2, kBackAtTheMenu = 4 };

// Walks to the cottage and casts the strength spell up to `stop`.
::testing::AssertionResult CastStrengthUntil(DoorVisit& visit, Stop stop) {
  if (auto cottage = visit.Play(ToTheCottage()); !cottage) return cottage;
  CallerScript spell = StrengthSpell();
  spell.push_back({"]: ", "", "the cottage menu after the spell"});
  spell.resize(static_cast<size_t>(stop) + 1);
  spell.back().typed = false;
  return visit.Play(spell);
}

TEST(E2eWaysOut, ReturnAtTheMainMenuLeavesTheHostFilesAlone) {
  for (const char* reply : {"R", "r"}) {
    SCOPED_TRACE(reply);
    HostNode node;
    const std::map<std::string, std::string> before = node.Files();
    DoorVisit visit(node);
    ASSERT_TRUE(visit.Answer("  > ", reply));
    EXPECT_EQ(visit.End(), 0);
    EXPECT_EQ(Printable(visit.Unread()),
              Printable(reply + std::string("\r\n") + ReturnToHostText()));
    // PLAYER.DAT and INFO.1 byte for byte, and no LOGNOW.TXT.
    EXPECT_EQ(node.Files(), before);
  }
}

struct HangUpCase {
  const char* label;
  Stop stop;  // where the caller hangs up
  CallerLine line;
};

const HangUpCase kHangUpCases[] = {
    {"COM1, at the spell's question", Stop::kQuestion, CallerLine::kCom1},
    {"COM1, at <More> after the potion, before the gain", Stop::kPotion, CallerLine::kCom1},
    {"stdio, at <More> after the potion", Stop::kPotion, CallerLine::kStdio},
    {"fd:3, at the spell's question", Stop::kQuestion, CallerLine::kFd3},
};

TEST(E2eWaysOut, CallerHangingUpInASpellEndsTheDoorAtOnceWithNothingSaved) {
  for (const HangUpCase& c : kHangUpCases) {
    SCOPED_TRACE(c.label);
    HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
    std::map<std::string, std::string> expected = node.Files();
    DoorVisit visit(node, {c.line, kFastClock});
    ASSERT_TRUE(CastStrengthUntil(visit, c.stop));
    const auto hungUp = std::chrono::steady_clock::now();
    visit.run().HangUp();
    EXPECT_EQ(visit.End(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - hungUp, std::chrono::seconds(2));
    expected["LORD/LOGNOW.TXT"] = NewsEntry("Sir Bob");
    EXPECT_EQ(node.Files(), expected);
  }
}

// The visit is saved once the caller answers its last <More>; a hang-up after that, while
// the door says where the caller goes and pauses its 2 seconds, is still carrier loss.
TEST(E2eWaysOut, AHangUpInTheLastPauseIsCarrierLossWithTheVisitSavedAlready) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  const PlayerRecord before = node.Player();
  DoorVisit visit(node, {.clock = ""});  // the real clock: the pause takes its 2 seconds
  // The visit ends on "Entering the 'Other Places' Square": the door is in its pause.
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kDeclined)));
  visit.run().HangUp();
  EXPECT_EQ(visit.End(), 4);
  EXPECT_EQ(node.Player().charm, before.charm - 2);
  EXPECT_GT(node.Player().strength, before.strength);
}

TEST(E2eWaysOut, InactivityAfterASpellEndsTheDoorWithNothingSaved) {
  HostNode node({"--player", "name=`2Sir `0Bob,charm=10"});
  std::map<std::string, std::string> expected = node.Files();
  DoorVisit visit(node);
  ASSERT_TRUE(CastStrengthUntil(visit, Stop::kBackAtTheMenu));
  EXPECT_EQ(visit.End(), 3);
  EXPECT_EQ(Printable(visit.Unread()), Printable(kInactive + std::string("\r\n")));
  expected["LORD/LOGNOW.TXT"] = NewsEntry("Sir Bob");
  EXPECT_EQ(node.Files(), expected);
}

// Daylight saving time begins (London) or ends (New York) two seconds into the visit: the
// wall clock jumps an hour on or back, and the caller who sits at the menu still has five
// minutes of 29 left.
TEST(E2eWaysOut, InactivityCountsFiveMinutesThroughAChangeToOrFromDaylightSavingTime) {
  struct Case {
    const char* zone;
    std::time_t change;  // the moment of the change, in UTC
  } const cases[] = {{"Europe/London", 1774746000}, {"America/New_York", 1793512800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    HostNode node({"--minutes", "30"});
    const std::map<std::string, std::string> before = node.Files();
    // libfaketime reads a wall time near a change in the zone it is given, which is ambiguous
    // where the clock goes back: the start is given as an offset from now.
    const long long offset = c.change - 2 - std::time(nullptr);
    const std::string clock = (offset < 0 ? "" : "+") + std::to_string(offset) + "s x60";
    const auto start = std::chrono::steady_clock::now();
    DoorVisit visit(node, {.clock = clock, .tz = c.zone});
    EXPECT_EQ(visit.End(), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(visit.Received().ends_with("  > " + std::string(kInactive) + "\r\n"))
        << Printable(visit.Received());
    EXPECT_EQ(node.Files(), before);
  }
}

struct TimeLimitCase {
  const char* name;
  std::string clock;
  const char* minutes;  // in the drop file
  std::string start;    // what the caller receives first
  std::string end;      // and last
};

const TimeLimitCase kTimeLimitCases[] = {
    // The limit falls a minute before the host's allowance ends, while the caller sits at
    // the menu; the inactivity message is the next output, and it comes again in bright red.
    {"SitsAtTheMenu", kFastClock, "2", "\f\r\n** You have 1 minutes remaining! **\n\a\f\r\n",
     kInactive + std::string("\r\n") + kBrightRed + kInactive + "TIME LIMIT EXCEEDED!\r"},
    // Both limits count on across midnight.
    {"SitsAtTheMenuAcrossMidnight", "@2026-12-22 23:59:58 x60", "2",
     "\f\r\n** You have 1 minutes remaining! **\n\a\f\r\n",
     kInactive + std::string("\r\n") + kBrightRed + kInactive + "TIME LIMIT EXCEEDED!\r"},
    // Already past at the start: the first output, the form feed, is the one repeated.
    {"PastAtTheStart", kFastClock, "0", "\f\r\n" + kBrightRed + "\fTIME LIMIT EXCEEDED!\r",
     "\f\r\n" + kBrightRed + "\fTIME LIMIT EXCEEDED!\r"},
};

void PrintTo(const TimeLimitCase& c, std::ostream* out) {
  *out << c.name;
}

// Each case waits out the inactivity limit: they run side by side.
class E2eTimeLimit : public ::testing::TestWithParam<TimeLimitCase> {};

TEST_P(E2eTimeLimit, EndsTheDoorAtTheNextOutputWithNothingSaved) {
  const TimeLimitCase& c = GetParam();
  HostNode node({"--minutes", c.minutes});
  const std::map<std::string, std::string> before = node.Files();
  DoorVisit visit(node, {CallerLine::kCom1, c.clock});
  EXPECT_EQ(visit.End(), 5);
  const std::string& got = visit.Received();
  EXPECT_TRUE(got.starts_with(c.start)) << Printable(got);
  EXPECT_TRUE(got.ends_with(c.end)) << Printable(got);
  EXPECT_EQ(node.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(DropFileMinutes, E2eTimeLimit, ::testing::ValuesIn(kTimeLimitCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace cw::test
