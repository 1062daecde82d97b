// Whole visits of the real door: the forest, the cottage, the spells and the encounter, byte
// for byte as the caller receives them, and what the host finds in its files afterwards.
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

using namespace ansi;

const std::string kName = "Sir Bob";  // stored as `2Sir `0Bob

// What the caller received after the main menu's prompt.
std::string AfterMainMenu(const std::string& received) {
  const size_t prompt = received.find("  > ");
  return prompt == std::string::npos ? "<no main menu>" : received.substr(prompt + 4);
}

struct VisitCase {
  const char* name;
  CallerLine line;
  bool wizard;  // sex 5
  const std::string* clock;
  bool lucky;                      // the clock's second is even
  std::vector<std::string> extra;  // further cwhost options
  bool fairy;                      // what line 4 says
  const char* earlierNews;         // LOGNOW.TXT before the visit
};

void PrintTo(const VisitCase& c, std::ostream* out) {
  *out << c.name;
}

const VisitCase kVisitCases[] = {
    {.name = "Com1WitchEvenSecond",
     .line = CallerLine::kCom1,
     .wizard = false,
     .clock = &kEvenSecond,
     .lucky = true,
     .extra = {},
     .fairy = false,
     .earlierNews = ""},
    // Line 4 as the host may spell it, and two lines more than the door reads.
    {.name = "StdioWizardOddSecond",
     .line = CallerLine::kStdio,
     .wizard = true,
     .clock = &kOddSecond,
     .lucky = false,
     .extra = {"--drop-line", "4=Fairy yes", "--drop-line", "16=host line 16"},
     .fairy = true,
     .earlierNews = "an earlier visit\r\n"},
    {.name = "Fd3WitchEvenSecond",
     .line = CallerLine::kFd3,
     .wizard = false,
     .clock = &kEvenSecond,
     .lucky = true,
     .extra = {"--fairy", "yes"},
     .fairy = true,
     .earlierNews = ""},
};

class E2eVisitOverLine : public ::testing::TestWithParam<VisitCase> {};

TEST_P(E2eVisitOverLine, StrengthSpellAndEncounterAreSavedForTheHost) {
  const VisitCase& c = GetParam();
  // Lines the door only copies, as the host wrote them.
  std::vector<std::string> host = {"--drop-line",     "6=host line 6",  "--drop-line",
                                   "12=host line 12", "--drop-line",    "13=host line 13",
                                   "--drop-line",     "14=host line 14"};
  host.insert(host.end(), c.extra.begin(), c.extra.end());
  host.push_back("--player");
  host.push_back(std::string("name=`2Sir `0Bob,level=1,charm=10,strength=10,gold=500,sex=") +
                 (c.wizard ? "5" : "0"));
  HostNode node(host);
  if (*c.earlierNews) WriteHostFile(node.Host("LOGNOW.TXT"), c.earlierNews);
  const PlayerRecord before = node.Player();
  const std::vector<std::string> dropBefore = node.DropLines();
  std::map<std::string, std::string> filesBefore = node.Files();

  DoorVisit visit(node, {c.line, *c.clock});
  ASSERT_TRUE(visit.Play(SavingVisit(Encounter::kAccepted, c.wizard)));
  EXPECT_EQ(visit.End(), 0);

  // The gain drawn and the minutes shown, as the caller saw them.
  const std::string got = AfterMainMenu(visit.Received());
  const auto strength = NumberAfter(got, "increased to ");
  const auto minutes = NumberAfter(got, "Your choice, " + kName + " [" + kGrey);
  ASSERT_TRUE(strength && minutes) << Printable(got);
  const std::string menu = CottageMenu(kName, std::to_string(*minutes));
  EXPECT_EQ(Printable(got),
            Printable(Typed("E") + ForestWalk(c.wizard) + CottageArrival(c.wizard) + menu +
                      Typed("S") + StrengthOffer(c.wizard, before.charm) + Typed("Y") +
                      StrengthPotion(c.wizard, static_cast<int>(*strength)) + menu + Typed("N") +
                      EncounterQuestion(c.wizard) + Typed("Y") + Pass(c.wizard, c.lucky) +
                      NightEnding(c.lucky)));
  // Whatever the line, the local screen is not drawn onto it.
  EXPECT_TRUE(OnlyColourSequences(visit.Received()));

  // The record differs in charm and strength alone: the price of 2, the night's 2, the gain.
  EXPECT_GE(*strength - before.strength, 1);
  EXPECT_LE(*strength - before.strength, 200 * before.level);
  PlayerRecord expected = before;
  expected.strength = static_cast<int16_t>(*strength);
  expected.charm = static_cast<int16_t>(before.charm - 2 + (c.lucky ? 2 : -2));
  EXPECT_EQ(Describe(node.Player()), Describe(expected));
  EXPECT_EQ(node.Read("PLAYER.DAT").size(), kPlayerRecordLength);

  // The drop file has the fairy line and the minutes shown; the other lines stay, 14 of them.
  std::string drop;
  for (size_t i = 0; i < 14; ++i) {
    if (i == 3) {
      drop += c.fairy ? "FAIRY YES" : "FAIRY NO";
    } else if (i == 4) {
      drop += std::to_string(*minutes);
    } else {
      drop += dropBefore[i];
    }
    drop += "\r\n";
  }
  EXPECT_EQ(Printable(node.Read("INFO.1")), Printable(drop));
  EXPECT_EQ(node.Read("LOGNOW.TXT"), c.earlierNews + NewsEntry(kName));

  // Nothing else was written or left behind: no INFO$$$$.1, no DOOR.ERR.
  std::map<std::string, std::string> files = node.Files();
  for (const char* changed : {"LORD/PLAYER.DAT", "LORD/INFO.1", "LORD/LOGNOW.TXT"}) {
    files.erase(changed);
    filesBefore.erase(changed);
  }
  EXPECT_EQ(files, filesBefore);
}

INSTANTIATE_TEST_SUITE_P(CallerLines, E2eVisitOverLine, ::testing::ValuesIn(kVisitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(E2eVisit, RitualAndCharmSpellOnceEachThenRefusedThenDeclined) {
  HostNode node({"--player", "name=`2Sir `0Bob,level=2,charm=10,strength=30,gold=500"});
  const PlayerRecord before = node.Player();
  // No luck is drawn here, so the clock runs fast (the minutes shown are masked) and the pause
  // before the host passes at once.
  DoorVisit visit(node);
  ASSERT_TRUE(visit.Play(ToTheCottage()));
  ASSERT_TRUE(visit.Play({{"]: ", "G", "the cottage menu"},
                          {"]o. ", "Y", "the ritual's price"},
                          {"<More>", "", "looking into the cauldron"},
                          {"<More>", "", "the gold"},
                          {"]: ", "C", "the cottage menu"},
                          {"]o. ", "Y", "the charm spell's price"},
                          {"<More>", "", "the potion"},
                          {"<More>", "", "the gain"},
                          {"]: ", "G", "the cottage menu: the ritual again"},
                          {"] to continue...", "", "the refusal"},
                          {"]: ", "C", "the cottage menu: the charm spell again"},
                          {"] to continue...", "", "the refusal"},
                          {"]: ", "N", "the cottage menu: no more"},
                          {"[N]o ", "N", "the encounter's question"},
                          {"<More>", "", "back in town"}}));
  EXPECT_EQ(visit.End(), 0);

  const std::string got = AfterMainMenu(visit.Received());
  const auto gold = NumberAfter(got, More() + Typed("") + kYellow);
  const auto charm = NumberAfter(got, "Your Charm increased to ");
  ASSERT_TRUE(gold && charm) << Printable(got);
  const std::string menu = CottageMenu(kName, "#");
  EXPECT_EQ(Printable(MaskMinutes(got)),
            Printable(Typed("E") + ForestWalk(false) + CottageArrival(false) + menu + Typed("G") +
                      RitualOffer(false, before.strength) + Typed("Y") +
                      RitualPerformed(false, static_cast<int>(*gold)) + menu + Typed("C") +
                      CharmOffer(false, before.gold + static_cast<int>(*gold)) + Typed("Y") +
                      CharmPotion(false, static_cast<int>(*charm)) + menu + Typed("G") +
                      Refusal(kName, true) + menu + Typed("C") + Refusal(kName, false) + menu +
                      Typed("N") + EncounterQuestion(false) + Typed("N") + Declined()));

  // Declining still saves what the spells did.
  EXPECT_GE(*gold, 1);
  EXPECT_LE(*gold, 2000 * before.level);
  EXPECT_GE(*charm - before.charm, 1);
  EXPECT_LE(*charm - before.charm, 20 * before.level);
  PlayerRecord expected = before;
  expected.strength = static_cast<int16_t>(before.strength - 20);
  expected.gold = static_cast<int32_t>(before.gold + *gold - 20);
  expected.charm = static_cast<int16_t>(*charm);
  EXPECT_EQ(Describe(node.Player()), Describe(expected));
}

// Leaving the cottage without a spell: nothing is saved, but the news names the player all
// the same. Offers that cost too much do not count as spells.
struct LeaveCase {
  const char* label;
  int charm, strength, gold;
  std::string offers;  // the letters offered before N
};

const LeaveCase kLeaveCases[] = {
    {"straight away", 10, 10, 500, ""},
    {"after offers that cost too much", 1, 19, 19, "SGC"},
};

TEST(E2eVisit, LeavingTheCottageWithoutASpellSavesNothingButTheNews) {
  for (const LeaveCase& c : kLeaveCases) {
    SCOPED_TRACE(c.label);
    HostNode node({"--player", "name=`2Sir `0Bob,charm=" + std::to_string(c.charm) + ",strength=" +
                                   std::to_string(c.strength) + ",gold=" + std::to_string(c.gold)});
    std::map<std::string, std::string> expected = node.Files();
    DoorVisit visit(node);
    ASSERT_TRUE(visit.Play(ToTheCottage()));
    // The clock runs fast: each menu shows the minutes of its moment.
    std::string transcript =
        Typed("E") + ForestWalk(false) + CottageArrival(false) + CottageMenu(kName, "#");
    for (const char letter : c.offers) {
      ASSERT_TRUE(visit.Answer("]: ", std::string(1, letter)));
      ASSERT_TRUE(visit.Answer("] to continue...", ""));
      transcript += Typed(std::string(1, letter));
      transcript += letter == 'S'   ? StrengthOffer(false, c.charm)
                    : letter == 'G' ? RitualOffer(false, c.strength)
                                    : CharmOffer(false, c.gold);
      transcript += Typed("") + "\f\r\n" + CottageMenu(kName, "#");
    }
    ASSERT_TRUE(visit.Play({{"]: ", "N", "the cottage menu"}, {"<More>", "", "back in town"}}));
    EXPECT_EQ(visit.End(), 0);
    EXPECT_EQ(Printable(MaskMinutes(AfterMainMenu(visit.Received()))),
              Printable(transcript + Typed("N") + LeaveCottage()));
    expected["LORD/LOGNOW.TXT"] = NewsEntry(kName);
    EXPECT_EQ(node.Files(), expected);
  }
}

// A caller who reads each screen before answering, as a person does: after sending a screen
// the door waits for the answer and then reads it. It never reads the line for an answer to
// what it has only just sent (a read that finds nothing, at every prompt and every echo).
TEST(E2eVisit, ACallerWhoReadsBeforeAnsweringIsWaitedForAndNotReadForNothing) {
  if (StraceProgram().empty()) GTEST_SKIP() << "strace is not installed";
  TempDir host, files;
  CreateHostFiles(host.path(), {"--com", "1", "--player", "name=Slow Reader,charm=10"});
  DoorStart start(host.path());
  TraceOptions trace;
  trace.traceFile = files / "trace";
  trace.calls = {"read", "write", "poll"};
  start.trace = trace;
  const std::unique_ptr<ScriptedCaller> caller = StartSavingVisit(start);
  caller->ThinkFor(0.02);
  ASSERT_TRUE(DriveCallers({caller.get()}, 30));
  ASSERT_EQ(WaitForDoors({caller.get()}, 30)[0], 0) << caller->run().errorOutput();
  size_t answers = 0;
  for (const ScriptStep& step : caller->script()) answers += step.typed ? 1 : 0;
  size_t answersRead = 0;
  bool justSent = false;  // the line's last call was a write
  for (const TracedCall& call : ReadTrace(trace.traceFile)) {
    // strace -y names the pseudo-terminal behind the descriptor.
    const bool onLine = call.line.find("</dev/pts/") != std::string::npos;
    if (call.name == "poll") {
      justSent = false;
    } else if (call.name == "write" && onLine) {
      justSent = true;
    } else if (call.name == "read" && onLine) {
      EXPECT_FALSE(justSent && call.failed) << "read for nothing right after output: " << call.line;
      answersRead += call.failed ? 0 : 1;
      justSent = false;
    }
  }
  EXPECT_EQ(answersRead, answers);
}

}  // namespace
}  // namespace cw::test
