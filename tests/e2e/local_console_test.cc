// A visit in local mode (drop file com port 0): the system operator's terminal is the
// door's console, drawn on and typed at, and handed back as it was found.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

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

// The program's title on the status bar's last row.
const char kStatusBarTitle[] = "Charmwright Ver. 1.02a";

void Resize(ProgramRun& run, int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // Through the master: the terminal tells the door with SIGWINCH.
  ASSERT_EQ(::ioctl(run.console().master(), TIOCSWINSZ, &size), 0);
}

// Whether `frame` moves the cursor to any row below `rows`.
bool MovesBelow(const std::string& frame, int rows) {
  for (int row = rows + 1; row <= 25; ++row) {
    if (frame.find("\x1b[" + std::to_string(row) + ";") != std::string::npos) return true;
  }
  return false;
}

TEST(E2eLocalConsole, ASmallConsoleShowsWhatFitsAndANoticeAndIsDrawnWholeWhenItGrows) {
  HostNode node({"--com", "0"});
  DoorVisit visit(node, {CallerLine::kLocalConsole, kFastClock});
  ASSERT_TRUE(visit.Await("  > "));
  ASSERT_TRUE(visit.Await(kStatusBarTitle));  // the status bar on a full screen

  Resize(visit.run(), 20, 60);
  ASSERT_TRUE(visit.Await("\x1b[20;1H"));
  ASSERT_TRUE(visit.Await("This screen is 60x20; it needs 80x25 to show everything."));
  ASSERT_TRUE(visit.Await("LOCAL MODE ENABLED"));
  ASSERT_TRUE(visit.Await("\x1b[0m"));  // the end of the frame's cells
  const std::string& drawn = visit.Received();
  const std::string small = drawn.substr(drawn.rfind("\x1b[2J"));
  EXPECT_FALSE(MovesBelow(small, 20)) << Printable(small);
  EXPECT_EQ(small.find(kStatusBarTitle), std::string::npos) << Printable(small);

  Resize(visit.run(), 25, 80);
  ASSERT_TRUE(visit.Await("\x1b[2J"));  // drawn whole again
  ASSERT_TRUE(visit.Await(kStatusBarTitle));
  visit.Type("R\r");
  EXPECT_EQ(visit.End(), 0);
}

}  // namespace
}  // namespace cw::test
