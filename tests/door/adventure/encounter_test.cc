#include "door/adventure/encounter.h"

#include "door/terminal/program_end.h"
#include "platform/text_file.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class EncounterTest : public test::AdventureTest {
 protected:
  EncounterTest() { a.state.SpellDone = 1; }

  // Every ending saves: the record and the drop file.
  void ExpectSaved() {
    EXPECT_EQ(StoredPlayer(), host.player);
    EXPECT_EQ(SplitLines(platform.memory().GetFile(test::kDropFile).value())[3], "FAIRY YES");
  }
};

const char kWitchQuestion[] = "Grab the Witch and head upstairs.? [Y]es or [N]o ";
const char kRetry[] = "Try entering a Valid Letter {Y} or {N}..Press any Key\r\n";

std::string EndingBytes(const char* change) {
  return test::MoreBytes(true) + "\r\n" + "You awake the next morning to find yourself at\r\n" +
         "the edge of the town near the 'Other Places' and find that your\r\n" + change + "\r\n" +
         "\r\n" + Ansi("0;32;40") + "You return to the 'Other Places' at the edge of Town\r\n" +
         test::MoreBytes(true) + "\r\n" + test::ReturnToHostBytes(true);
}

TEST_F(EncounterTest, AnOddSecondCastsTheWitchsSuitorOut) {
  Type("Y\r\r\r", 7);  // answered at 12:00:07
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(platform.sent(),
            std::string("\r\n") + "You are so excited that you eye the\r\n" +
                " Witch as a sexy full bodied female she is\r\n" +
                "and ponder your luck for a night of Love.\r\n" + "\r\n" + kWitchQuestion +
                "Y\r\n" + "You grab the Witch and plant a sweet kiss on her lips, she frounds\r\n" +
                "and says..`How dare you be so forward, and waves her hands, mudders\r\n" +
                "a few magical words and you black out.\r\n" +
                EndingBytes("charm has gone down 2 Points"));
  EXPECT_EQ(host.player.charm, 8);
  ExpectSaved();
}

TEST_F(EncounterTest, AnEvenSecondGivesTheWizardsSuitorANightOfLove) {
  host.player.sex = 5;
  Type("Y\r\r\r", 8);  // answered at 12:00:08
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(platform.sent(),
            std::string("\r\n") + "You are so excited that you eye the\r\n" +
                " Wizard as a fine bodied male he is\r\n" +
                "and ponder your luck for a night of Love.\r\n" + "\r\n" +
                "Grab the Wizard and head upstairs.? [Y]es or [No] " + "Y\r\n" +
                "You grab the Wizard and plant a wet kiss on his lips, he smiles\r\n" +
                "and up the stairs you both head off to.\r\n" +
                "Later that night you dream you are caried to the edge of the forest\r\n" +
                "by Faires of the Night.\r\n" + EndingBytes("charm has gone up 2 Points"));
  EXPECT_EQ(host.player.charm, 12);
  ExpectSaved();
}

TEST_F(EncounterTest, TheWizardFrownsOnAnOddSecond) {
  host.player.sex = 5;
  Type("Y\r\r\r", 59);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_TRUE(
      Sent("You grab the Wizard and plant a wet kiss on his lips, he frounds\r\n"
           "and says..`How dare you be so forward, and waves his hands, mudders\r\n"
           "a few magical words and you black out.\r\n"));
  EXPECT_EQ(host.player.charm, 8);
}

struct CharmCase {
  int16_t charm;
  double second;  // of 12:00 at which Y is typed
  int16_t after;
};

void PrintTo(const CharmCase& c, std::ostream* os) {
  *os << c.charm << " at second " << c.second;
}

class EncounterCharmTest : public EncounterTest, public ::testing::WithParamInterface<CharmCase> {};

TEST_P(EncounterCharmTest, CharmStaysInsideItsField) {
  const CharmCase& c = GetParam();
  host.player.charm = c.charm;
  Type("Y\r\r\r", c.second);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(host.player.charm, c.after);
  EXPECT_EQ(StoredPlayer().charm, c.after);
}

INSTANTIATE_TEST_SUITE_P(Charms, EncounterCharmTest,
                         ::testing::Values(CharmCase{1, 7, 0}, CharmCase{0, 7, 0},
                                           CharmCase{32767, 8, 32767}, CharmCase{32766, 0, 32767}));

TEST_F(EncounterTest, DecliningKeepsCharmAndSavesTheSpellsEffects) {
  host.player.strength = 140;  // as a spell left it
  Type("N\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_TRUE(
      platform.sent().ends_with(std::string(kWitchQuestion) + "N\r\n" + "\f\r\n" + Ansi("0;35;40") +
                                "Maybe you should have tried your luck.\r\n" +
                                " Very well... you may return to the Towns Other Places\r\n" +
                                "and take my protection with you.\r\n" + "\r\n" + Ansi("0;32;40") +
                                "You return to the 'Other Places' at the edge of Town\r\n" +
                                test::MoreBytes(true) + "\r\n" + test::ReturnToHostBytes(true)));
  EXPECT_EQ(host.player.charm, 10);
  EXPECT_EQ(StoredPlayer().strength, 140);
  ExpectSaved();
}

struct AnswerCase {
  const char* typed;
  const char* shown;  // what the caller sees from the first answer on
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << test::Typed(c.typed);
}

class EncounterAnswerTest : public EncounterTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

// Every case ends by declining.
TEST_P(EncounterAnswerTest, TakesOnlyYOrN) {
  Connect(false);
  Type(GetParam().typed);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_TRUE(Sent(GetParam().shown));
  EXPECT_TRUE(Sent("Maybe you should have tried your luck."));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EncounterAnswerTest,
    ::testing::Values(
        // Enter alone asks the question again, on the same screen.
        AnswerCase{"\rN\r\r",
                   "[N]o \r\nGrab the Witch and head upstairs.? [Y]es or [N]o N\r\n\f\r\n"},
        // Anything else gets the retry line, one more read, a clear screen and the question.
        AnswerCase{"X\rQ\rN\r\r",
                   "[N]o X\r\nTry entering a Valid Letter {Y} or {N}..Press any Key\r\nQ\r\n\f\r\n"
                   "Grab the Witch and head upstairs.? [Y]es or [N]o N\r\n\f\r\n"},
        // The read after the retry line is acted on.
        AnswerCase{
            "X\rN\r\r",
            "[N]o X\r\nTry entering a Valid Letter {Y} or {N}..Press any Key\r\nN\r\n\f\r\n\f\r\n"},
        AnswerCase{"x\ry\rN\r\r",
                   "[N]o x\r\nTry entering a Valid Letter {Y} or {N}..Press any Key\r\ny\r\n\f\r\n"
                   "Grab the Witch and head upstairs.? [Y]es or [N]o N\r\n\f\r\n"}));

TEST_F(EncounterTest, ALowerCaseYIsTakenAsY) {
  Type("y\r\r\r", 8);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(host.player.charm, 12);
  EXPECT_EQ(SentCount(kRetry), 0u);
}

TEST_F(EncounterTest, LuckTestIsTheLastDigitOfTheSecondsBeingEven) {
  for (int second = 0; second < 60; ++second) {
    platform.SetTime(LocalTime{2026, 12, 22, 23, 59, second, 999999});
    EXPECT_EQ(LuckTest(a), second % 2 == 0) << second;
  }
}

}  // namespace
}  // namespace cw
