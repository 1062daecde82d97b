/*
 * Runs ErrorTrap on a scripted platform and checks what it leaves behind: the text sent to the
 * caller, the local screen, the line in DOOR.ERR and the modem control register. The trap does not
 * return; it ends the program by an exception, which RunToEnd hands back as an exit row. The tests
 * follow one path: message for the number, general failure line, farewell, log line, register.
 * Several of them break a step on that path and check which of the later ones still happen.
 */
#include "door/terminal/error_trap.h"

#include <cerrno>

#include "door/terminal/send_text.h"
#include "platform/runtime_error.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using test::Ansi;

class ErrorTrapTest : public test::TerminalTest {
 protected:
  void SetUp() override {
    platform.memory().SetCurrentDirectory("/bbs/node1");
    ConnectCaller();
    t.state.ProductName = "Charmwright";
    t.state.ErrorLine = 10;
  }
  std::optional<std::string> Log() { return platform.memory().GetFile("/bbs/node1/DOOR.ERR"); }
};

TEST_F(ErrorTrapTest, AMissingFileGivesItsMessageTheLogLineAndTheEndWithDtrRaised) {
  // DTR starts low and RTS raised, so the final state of both lines shows that the trap raised DTR
  // itself and kept RTS as it found it.
  platform.SetModemControl({false, true});
  const auto end = RunToEnd([&] { ErrorTrap(t, 53); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kRunTimeError);
  EXPECT_EQ(end->errorNumber, 53);
  EXPECT_EQ(platform.sent(), "File not found\r\nFailure , notify Sysop or Programmer\r\n\r\n" +
                                 Ansi("1;37;40") + "Returning to BBS \r\n");
  EXPECT_EQ(Log(), "Charmwright ERROR 53 at line 10 on 12-22-2026 at 12:00:00\r\n");
  EXPECT_EQ(RowStart(1, 15), "File not found ");
  // The farewell is on row 4 because the message takes row 1, the failure line row 2 and its
  // second line end leaves row 3 empty.
  EXPECT_EQ(RowStart(4, 18), "Returning to BBS  ");
  EXPECT_EQ(platform.screen().At(4, 1).fg, 15);
  EXPECT_EQ(platform.modemControl(), (ModemControl{true, true}));
  const auto& log = platform.portLog();
  // The order matters: the register is read while the port is still open, and written back with
  // DTR added only after the close.
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"read control", "close", "write control DTR RTS"}));
}

// Numbers 5, 61 and 62 have no message of their own, so their output begins directly with the
// general line.
TEST_F(ErrorTrapTest, EachNumberWithAMessageGetsItAndOthersOnlyTheGeneralLine) {
  struct Case {
    int number;
    const char* message;
  } cases[] = {{57, "Comm Port I/O Error"},
               {64, "Bad file name specified"},
               {53, "File not found"},
               {70, "Permission denied, write protect error"},
               {76, "Requested Path not Found"},
               {5, ""},
               {61, ""},
               {62, ""}};
  for (const Case& c : cases) {
    ScriptedPlatform p;
    Terminal term{p.clock(), p.console(), p.line(), p.files(), {}};
    // Both ANSI flags are off, so the farewell is expected without the colour sequence that the
    // first test sees.
    SetUpPort(term, PortSettings{1, 2400, 0, false, false});
    try {
      ErrorTrap(term, c.number);
    } catch (const ProgramEnd&) {
    }
    const std::string message = *c.message ? std::string(c.message) + "\r\n" : "";
    EXPECT_EQ(p.sent(),
              message + "Failure , notify Sysop or Programmer\r\n\r\nReturning to BBS \r\n")
        << c.number;
    EXPECT_EQ(p.memory().GetFile("/DOOR.ERR"),
              " ERROR " + std::to_string(c.number) + " at line 0 on 11-04-1995 at 00:00:00\r\n");
  }
}

// The line from an earlier run must survive: the trap appends to DOOR.ERR and does not replace it.
TEST_F(ErrorTrapTest, TwoFailuresInTwoRunsGiveTwoLines) {
  platform.memory().PutFile("/bbs/node1/DOOR.ERR",
                            "Charmwright ERROR 70 at line 10 on 12-21-2026 at 09:00:00\r\n");
  RunToEnd([&] { ErrorTrap(t, 76); });
  EXPECT_EQ(Log(),
            "Charmwright ERROR 70 at line 10 on 12-21-2026 at 09:00:00\r\n"
            "Charmwright ERROR 76 at line 10 on 12-22-2026 at 12:00:00\r\n");
}

// Outside the trap, output with CTS low waits and in the end counts as a lost carrier. Here no
// time may pass at all, and the row must stay kRunTimeError.
TEST_F(ErrorTrapTest, DuringTheTrapOutputDoesNotWaitForClearToSend) {
  platform.SetModemLines(true, false);  // CTS never comes
  const auto end = RunToEnd([&] { ErrorTrap(t, 5); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kRunTimeError);
  EXPECT_DOUBLE_EQ(platform.Elapsed(), 0);
  EXPECT_NE(platform.sent().find("Returning to BBS "), std::string::npos);
}

TEST_F(ErrorTrapTest, ALogThatCannotBeWrittenIsTriedOnceAndTheTrapStillEnds) {
  platform.memory().FailNext(MemoryFileSystem::Op::kAppend, "", ENOSPC, 2);
  const auto end = RunToEnd([&] { ErrorTrap(t, 53); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kRunTimeError);
  EXPECT_FALSE(Log());
  int attempts = 0;
  // rfind with position 0 matches only at the start of an entry, so each failed append adds 1 and
  // other entries add 0.
  for (const std::string& entry : platform.memory().log())
    attempts += entry.rfind("failed append", 0) == 0;
  EXPECT_EQ(attempts, 1);
  EXPECT_NE(platform.sent().find("Returning to BBS "), std::string::npos);
  EXPECT_TRUE(platform.modemControl().terminalReady);
}

// The first write inside the trap fails too. That second error must not leave the trap or start it
// again, so there is exactly one log line and the usual end.
TEST_F(ErrorTrapTest, AFailingLineDuringTheTrapStillLogsAndEnds) {
  platform.FailNextLineWrite(57);
  const auto end = RunToEnd([&] { ErrorTrap(t, 57); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kRunTimeError);
  EXPECT_EQ(Log(), "Charmwright ERROR 57 at line 10 on 12-22-2026 at 12:00:00\r\n");
}

TEST_F(ErrorTrapTest, CarrierLossDuringTheMessagesEndsWithoutTheLogLine) {
  platform.HangUpAfterSending(3);
  const auto end = RunToEnd([&] { ErrorTrap(t, 53); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_FALSE(Log());
}

TEST_F(ErrorTrapTest, APortThatNeverOpenedGetsTheMessagesOnTheLocalScreenOnly) {
  ScriptedPlatform p;
  Terminal term{p.clock(), p.console(), p.line(), p.files(), {}};
  p.FailOpenLine(68);
  try {
    SetUpPort(term, PortSettings{1, 2400, 0, false, false});
  } catch (const RuntimeError& e) {
    const auto end = RunToEnd([&] { ErrorTrap(term, e.number()); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->row, ExitRow::kRunTimeError);
  }
  // The text is 36 characters long; the 37th, a blank, shows that nothing follows it. Number 68
  // has no message, so the general line is on row 1.
  EXPECT_EQ(p.screen().RowText(1).substr(0, 37), "Failure , notify Sysop or Programmer ");
  EXPECT_EQ(p.memory().GetFile("/DOOR.ERR"), " ERROR 68 at line 0 on 11-04-1995 at 00:00:00\r\n");
}

}  // namespace
}  // namespace cw
