// A visit in local mode (drop file com port 0): the system operator's terminal is the
// door's console, drawn on and typed at, and handed back as it was found.
#include <gtest/gtest.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

// A name that would clear the screen if its bytes reached the terminal as they are.
const std::string kEscapeName = "\x1b[2JMallory";

TEST(E2eLocalConsole, VisitIsDrawnAndPlayedOnTheConsoleWhichIsHandedBackAsFound) {
  HostNode node({"--com", "0", "--player", "name=" + kEscapeName});
  std::map<std::string, std::string> expected = node.Files();
  DoorVisit visit(node, {CallerLine::kLocalConsole, kFastClock});
  ASSERT_TRUE(visit.Await("Charmwright,"));
  ASSERT_TRUE(visit.Await("LOCAL MODE ENABLED"));
  ASSERT_TRUE(visit.Await("  > "));
  // The door has the console raw while it runs.
  EXPECT_FALSE(
      SameTerminalSettings(visit.run().ConsoleSettings(), visit.run().consoleSettingsAtStart()));

  visit.Type("E\r");
  for (const char* screen :
       {"rancid smell", "faint voice", "telling you to enter.", "close the door."}) {
    ASSERT_TRUE(visit.Answer(screen, "")) << screen;
  }
  ASSERT_TRUE(visit.Answer("what is it you seek", "N"));
  ASSERT_TRUE(visit.Answer("maniacal laugh", ""));
  EXPECT_EQ(visit.End(), 0);

  EXPECT_TRUE(
      SameTerminalSettings(visit.run().ConsoleSettings(), visit.run().consoleSettingsAtStart()));
  // The name's Esc is drawn as its glyph, never sent as a control byte.
  const std::string& console = visit.Received();
  EXPECT_NE(console.find("\u2190[2JMallory"), std::string::npos);
  EXPECT_EQ(console.find(kEscapeName), std::string::npos);
  // Nothing goes to the line named for COM1.
  EXPECT_EQ(Printable(visit.run().lineOutput()), "");
  // The news shows the name with its control bytes blanked; the record keeps it as stored.
  expected["LORD/LOGNOW.TXT"] = NewsEntry(" [2JMallory");
  EXPECT_EQ(node.Files(), expected);
}

}  // namespace
}  // namespace cw::test
