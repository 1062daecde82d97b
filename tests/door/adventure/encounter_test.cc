/*
 * Plays Encounter from the question to the way out, with keys queued on the scripted clock, and
 * checks what the caller is sent, the player's charm and what is saved. The second at which Y is
 * typed decides the outcome: from the fixture's charm of 10, an even second gives 12 and an odd
 * one 8. Declining leaves charm alone but still saves.
 */
#include "door/adventure/encounter.h"

#include "door/terminal/program_end.h"
#include "platform/text_file.h"
#include "tests/door/adventure/adventure_fixture.h"

namespace cw {
namespace {

class EncounterTest : public test::AdventureTest {
 protected:
  // The cottage menu leads to the encounter once a spell was performed, so the cases start from
  // that state.
  EncounterTest() { a.state.SpellDone = 1; }

  // Every ending saves: the record and the drop file.
  void ExpectSaved() {
    // The whole record is compared, so a change made in memory but not written to PLAYER.DAT fails
    // here.
    EXPECT_EQ(StoredPlayer(), host.player);
    // The fixture's drop file has "Fairy yes" on its fourth line; the capitals show that the file
    // was written anew.
    EXPECT_EQ(SplitLines(platform.memory().GetFile(test::kDropFile).value())[3], "FAIRY YES");
  }
};

TEST_F(EncounterTest, AnOddSecondCastsTheWitchsSuitorOut) {
  // The fixture's sex of 0 gives the witch's texts, and second 7 is odd, so charm goes from 10 to
  // 8.
  Type("Y\r\r\r", 7);  // answered at 12:00:07
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(platform.sent(), test::EncounterQuestion(false) + test::Typed("Y") +
                                 test::Pass(false, false) + test::NightEnding(false));
  EXPECT_EQ(host.player.charm, 8);
  ExpectSaved();
}

TEST_F(EncounterTest, AnEvenSecondGivesTheWizardsSuitorANightOfLove) {
  // Sex 5 is the value that selects the wizard's texts.
  host.player.sex = 5;
  Type("Y\r\r\r", 8);  // answered at 12:00:08
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(platform.sent(), test::EncounterQuestion(true) + test::Typed("Y") +
                                 test::Pass(true, true) + test::NightEnding(true));
  EXPECT_EQ(host.player.charm, 12);
  ExpectSaved();
}

TEST_F(EncounterTest, TheWizardFrownsOnAnOddSecond) {
  host.player.sex = 5;
  // The last second of a minute, odd as well: the wizard's pass is followed by the same bad ending
  // and the same loss of 2.
  Type("Y\r\r\r", 59);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_TRUE(Sent(test::Pass(true, false) + test::NightEnding(false)));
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

// The result is checked in memory and in PLAYER.DAT, so the limited value is also the one saved.
TEST_P(EncounterCharmTest, CharmStaysInsideItsField) {
  const CharmCase& c = GetParam();
  host.player.charm = c.charm;
  Type("Y\r\r\r", c.second);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(host.player.charm, c.after);
  EXPECT_EQ(StoredPlayer().charm, c.after);
}

// The loss of 2 stops at 0, so 1 becomes 0 and not -1. The gain stops at 32767, the largest
// int16_t: 32766 + 2 would be 32768, which the field cannot hold.
INSTANTIATE_TEST_SUITE_P(Charms, EncounterCharmTest,
                         ::testing::Values(CharmCase{1, 7, 0}, CharmCase{0, 7, 0},
                                           CharmCase{32767, 8, 32767}, CharmCase{32766, 0, 32767}));

TEST_F(EncounterTest, DecliningKeepsCharmAndSavesTheSpellsEffects) {
  // Set in memory alone; the file still holds 30 until declining saves the record.
  host.player.strength = 140;  // as a spell left it
  Type("N\r\r");
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(platform.sent(), test::EncounterQuestion(false) + test::Typed("N") + test::Declined());
  EXPECT_EQ(host.player.charm, 10);
  EXPECT_EQ(StoredPlayer().strength, 140);
  ExpectSaved();
}

struct AnswerCase {
  const char* typed;
  std::string shown;  // what the caller sees from the first answer on
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << test::ShowKeys(c.typed);
}

const std::string kQuestionAgain = test::EncounterPrompt(false);

class EncounterAnswerTest : public EncounterTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

// Every case ends by declining.
TEST_P(EncounterAnswerTest, TakesOnlyYOrN) {
  // The expected texts below are those of the plain colour table.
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
        AnswerCase{"\rN\r\r", "[N]o \r\n" + kQuestionAgain + "N\r\n\f\r\n"},
        // Anything else gets the retry line, one more read, a clear screen and the question.
        AnswerCase{"X\rQ\rN\r\r", "[N]o X\r\n" + std::string(test::kYesOrNoRetry) + "Q\r\n\f\r\n" +
                                      kQuestionAgain + "N\r\n\f\r\n"},
        // The read after the retry line is acted on.
        AnswerCase{"X\rN\r\r",
                   "[N]o X\r\n" + std::string(test::kYesOrNoRetry) + "N\r\n\f\r\n\f\r\n"},
        AnswerCase{"x\ry\rN\r\r", "[N]o x\r\n" + std::string(test::kYesOrNoRetry) + "y\r\n\f\r\n" +
                                      kQuestionAgain + "N\r\n\f\r\n"}));

// Case is ignored at the question itself, unlike at the read after the retry line, where the last
// case above types y and is asked again. Charm 12 shows that the y was acted on, at the even
// second 8.
TEST_F(EncounterTest, ALowerCaseYIsTakenAsY) {
  Type("y\r\r\r", 8);
  RunExpecting(ExitRow::kNormalReturn, [&] { Encounter(a); });
  EXPECT_EQ(host.player.charm, 12);
  EXPECT_EQ(SentCount(test::kYesOrNoRetry), 0u);
}

TEST_F(EncounterTest, LuckTestIsTheLastDigitOfTheSecondsBeingEven) {
  for (int second = 0; second < 60; ++second) {
    // The microseconds stand just short of the next second, so a clock value rounded up would turn
    // 58 into 59 and fail.
    platform.SetTime(LocalTime{2026, 12, 22, 23, 59, second, 999999});
    EXPECT_EQ(LuckTest(a), second % 2 == 0) << second;
  }
}

}  // namespace
}  // namespace cw
