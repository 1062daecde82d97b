// A door ended by a signal (the BBS shutting a node down, a sysop's kill) still hands back
// the terminals it was lent.
#include <signal.h>

#include "tests/e2e/door_session.h"

namespace cw::test {
namespace {

struct SignalCase {
  const char* name;
  CallerLine line;
  int signal;
  int status;  // SIGHUP with a caller's line open is the caller hanging up: carrier lost
};

class EndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignalTest, LeavesTheLentTerminalAsItFoundIt) {
  const SignalCase& c = GetParam();
  HostNode node(c.line == CallerLine::kLocalConsole ? std::vector<std::string>{"--com", "0"}
                                                    : std::vector<std::string>{});
  DoorVisit visit(node, {.line = c.line});
  ASSERT_TRUE(visit.Await("  > "));
  ::kill(visit.run().pid(), c.signal);
  EXPECT_EQ(visit.End(), c.status);
  ProgramRun& run = visit.run();
  if (c.line == CallerLine::kLocalConsole) {
    EXPECT_TRUE(SameTerminalSettings(run.ConsoleSettings(), run.consoleSettingsAtStart()));
  } else {
    EXPECT_TRUE(SameTerminalSettings(run.LineSettings(), run.lineSettingsAtStart()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(SignalCase{"StdioTerm", CallerLine::kStdio, SIGTERM, 128 + SIGTERM},
                      SignalCase{"StdioHangUp", CallerLine::kStdio, SIGHUP, 4},
                      SignalCase{"Fd3Interrupt", CallerLine::kFd3, SIGINT, 128 + SIGINT},
                      SignalCase{"ConsoleTerm", CallerLine::kLocalConsole, SIGTERM, 128 + SIGTERM},
                      SignalCase{"ConsoleHangUp", CallerLine::kLocalConsole, SIGHUP, 128 + SIGHUP}),
    [](const ::testing::TestParamInfo<SignalCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cw::test
