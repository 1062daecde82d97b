#include "platform/console_renderer.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(AnsiAttribute, MapsPcColoursToAnsi) {
  EXPECT_EQ(AnsiAttribute(7, 0), "\x1b[0;37;40m");
  EXPECT_EQ(AnsiAttribute(1, 3), "\x1b[0;34;46m");     // blue on cyan
  EXPECT_EQ(AnsiAttribute(12, 0), "\x1b[0;91;40m");    // bright red
  EXPECT_EQ(AnsiAttribute(8, 3), "\x1b[0;90;46m");     // dark grey
  EXPECT_EQ(AnsiAttribute(17, 2), "\x1b[0;5;34;42m");  // blinking blue on green
}

TEST(ConsoleRenderer, TheFirstFrameDrawsEverythingThenOnlyChanges) {
  Screen screen;
  ConsoleRenderer renderer;
  const std::string first = renderer.Frame(screen);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(renderer.Frame(screen), "");  // nothing changed
  screen.Locate(3, 5);
  screen.SetColour(14, 0);
  screen.Write("A");
  const std::string second = renderer.Frame(screen);
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(second.find("\x1b[3;5H\x1b[0;93;40mA"), std::string::npos);
  // One cell changed: no other cell is sent.
  EXPECT_EQ(second.find(' '), std::string::npos);
}

TEST(ConsoleRenderer, ScreenContentNeverBecomesAControlSequence) {
  Screen screen;
  screen.Write(std::string("\x1b[2J\x07\x0d\x0a\x9b", 8));
  const std::string frame = ConsoleRenderer().Frame(screen);
  // The content's Esc is drawn as the arrow glyph, the bell as a bullet, CR and LF as
  // their glyphs, 0x9B as the cent sign.
  EXPECT_NE(frame.find("\u2190[2J\u2022\u266A\u25D9\u00A2"), std::string::npos);
  EXPECT_EQ(frame.find('\x07'), std::string::npos);
  EXPECT_EQ(frame.find('\r'), std::string::npos);
  EXPECT_EQ(frame.find('\n'), std::string::npos);
}

TEST(ConsoleRenderer, AShortRunOfUnchangedCellsIsSentRatherThanMovedOver) {
  Screen screen;
  ConsoleRenderer renderer;
  renderer.Frame(screen);
  screen.Write("ab cd");  // the blank between the words is unchanged
  screen.Locate(1, 20);
  screen.Write("z");  // far away: reached by a cursor move
  const std::string frame = renderer.Frame(screen);
  EXPECT_NE(frame.find("\x1b[1;1H\x1b[0;37;40mab cd\x1b[1;20Hz"), std::string::npos);
}

TEST(ConsoleRenderer, LineDrawingCharactersAreUtf8) {
  Screen screen;
  screen.Write("\xC9\xCD\xBB\xBA\xC8\xBC\xC4\xDB");
  const std::string frame = ConsoleRenderer().Frame(screen);
  EXPECT_NE(frame.find("╔═╗║╚╝─█"), std::string::npos);
}

TEST(ConsoleRenderer, CursorPositionAndVisibilityFollowTheScreen) {
  Screen screen;
  ConsoleRenderer renderer;
  renderer.Frame(screen);
  screen.SetCursorVisible(false);
  screen.Locate(25, 67);
  const std::string frame = renderer.Frame(screen);
  EXPECT_NE(frame.find("\x1b[25;67H"), std::string::npos);
  EXPECT_EQ(frame.find("\x1b[?25h"), std::string::npos);
}

}  // namespace
}  // namespace cw
