/*
 * Runs ReturnToHost for a connected caller and checks the farewell, the cleared screens, the
 * normal exit status and the state of the line at the end.
 */
#include "door/terminal/return_to_host.h"

#include "door/terminal/send_text.h"
#include "door/terminal/status_line.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

class ReturnToHostTest : public test::TerminalTest {};

TEST_F(ReturnToHostTest, ShowsTheSquareClearsBothScreensAndRaisesDtrWhileTheLineIsOpen) {
  ConnectCaller();
  TimeLeft(600);
  // The frame puts text on the local screen, so the blank rows checked below prove a real
  // clearing.
  DrawFrame(t);
  platform.ClearSent();
  const auto end = RunToEnd([&] { ReturnToHost(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kNormalReturn);
  EXPECT_EQ(ExitStatus(end->row), 0);
  EXPECT_EQ(platform.sent(),
            "\r\n\f\r\n" + test::Ansi("1;34;40") +
                "                      Entering the 'Other Places' Square \r\n\f\r\n");
  EXPECT_EQ(platform.sleeps(), std::vector<double>{2});
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(platform.screen().WindowBottom(), 25);
  // DTR is raised before the program's end closes the line.
  EXPECT_EQ(platform.portLog().back(), "write control DTR RTS");
  // The line is still open here, unlike after the error, inactivity and carrier endings, which
  // close it themselves.
  EXPECT_TRUE(platform.lineOpen());
}

}  // namespace
}  // namespace cw
