/*
 * Checks how SetUpPort turns the port settings into a device string, register addresses and an
 * open line, and how the carrier, CTS and DTR operations then use that state. Modem lines are
 * scripted, partly with a delay in seconds, and the platform's port log records the order of
 * opening, closing and register access. SendText waits for CTS and watches the carrier, and a lost
 * caller ends the program with kCarrierLost. A failure of the port itself comes out as a
 * RuntimeError instead.
 */
#include "door/terminal/port.h"

#include "door/terminal/send_text.h"
#include "platform/runtime_error.h"
#include "tests/door/terminal/terminal_fixture.h"

namespace cw {
namespace {

using Log = std::vector<std::string>;

class PortTest : public test::TerminalTest {};

TEST_F(PortTest, TheDeviceStringTakesTheLockedSpeedWhenThereIsOne) {
  // A locked speed of 0 or -1 means none, and the caller's speed is used; a positive one wins even
  // when the caller's speed is 0. The status register is two above the control register, as in
  // 0x2FC and 0x2FE for COM2.
  struct Case {
    int16_t port;
    int32_t baud, locked;
    const char* device;
    uint16_t control, status;
  } cases[] = {{2, 2400, 0, "COM2:2400,N,8,1,CS,DS,CD,DT", 0x2FC, 0x2FE},
               {2, 2400, 19200, "COM2:19200,N,8,1,CS,DS,CD,DT", 0x2FC, 0x2FE},
               {1, 38400, 0, "COM1:38400,N,8,1,CS,DS,CD,DT", 0x3FC, 0x3FE},
               {3, 9600, -1, "COM3:9600,N,8,1,CS,DS,CD,DT", 0x3EC, 0x3EE},
               {4, 0, 57600, "COM4:57600,N,8,1,CS,DS,CD,DT", 0x2EC, 0x2EE}};
  for (const Case& c : cases) {
    ScriptedPlatform p;
    Terminal term{p.clock(), p.console(), p.line(), p.files(), {}};
    SetUpPort(term, PortSettings{c.port, c.baud, c.locked, true, false});
    EXPECT_EQ(term.state.ComPortName, "COM" + std::to_string(c.port) + ":");
    EXPECT_EQ(term.state.PortDevice, c.device);
    EXPECT_EQ(term.state.ModemControlPort, c.control);
    EXPECT_EQ(term.state.ModemStatusPort, c.status);
    EXPECT_EQ(p.openedPort(), c.port);
    EXPECT_EQ(std::to_string(p.openedSpeed()), term.state.PortSpeed);
  }
}

// The flags are joined by "or". Without ANSI the colour entries are empty strings, so choosing a
// colour adds no bytes to the output.
TEST_F(PortTest, EitherDropFileFlagTurnsAnsiOn) {
  struct Case {
    bool enabled, requested, ansi;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const Case& c : cases) {
    ScriptedPlatform p;
    Terminal term{p.clock(), p.console(), p.line(), p.files(), {}};
    SetUpPort(term, PortSettings{1, 2400, 0, c.enabled, c.requested});
    EXPECT_EQ(term.state.ColourTable[kGreen], c.ansi ? "\x1b[0;32;40m" : "");
    EXPECT_EQ(term.state.ColourTable[kBlack], c.ansi ? "\x1b[0;40;;40m" : "");
  }
}

// Each of the three operations must simply return: an end of the program would fail the test as a
// stray exception, and the empty log shows that no register was touched.
TEST_F(PortTest, PortZeroIsLocalAndTheCarrierDtrAndCtsOperationsDoNothing) {
  LocalOnly();
  EXPECT_EQ(t.state.ComPortName, "COM0:");
  EXPECT_EQ(t.state.ModemControlPort, 0);
  CheckCarrier(t);
  WaitClearToSend(t);
  RaiseDtr(t);
  EXPECT_TRUE(platform.portLog().empty());
}

TEST_F(PortTest, APortThatCannotBeOpenedIsARunTimeErrorNamingBothDevices) {
  platform.FailOpenLine(68);
  try {
    ConnectCaller();
    // FAIL() records the failure and returns from the test without throwing, so the handler sees
    // only the error from ConnectCaller.
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 68);
    EXPECT_EQ(e.subject(), "COM1:2400,N,8,1,CS,DS,CD,DT on /dev/ttyS0");
  }
  // PortOpened must not be set before the open succeeds, because the error trap runs next and may
  // then write to the local screen only.
  EXPECT_FALSE(t.state.PortOpened);
  try {
    SetUpPort(t, PortSettings{7, 2400, 0, false, false});
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 68);
  }
  EXPECT_EQ(t.state.ModemControlPort, 0);  // no register is known for COM7
}

// The window was rows 1 to 23, so blank rows 24 and 25 show that it is widened to the full screen
// before clearing. The 24 blanks put the message at column 25.
TEST_F(PortTest, ALostCarrierClearsTheScreenShowsTheMessageAndEndsWithDtrRaised) {
  ConnectCaller();
  platform.screen().SetWindow(1, 23);
  platform.screen().Write("some text");
  platform.SetModemControl({false, true});  // DTR low, RTS raised
  platform.HangUp();
  const auto end = RunToEnd([&] { CheckCarrier(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  for (int row : {1, 2, 3, 4, 6, 24, 25}) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  const std::string message = "Carrier Dropped - Returning to ";
  EXPECT_EQ(Row(5), std::string(24, ' ') + message + std::string(80 - 24 - message.size(), ' '));
  EXPECT_EQ(platform.screen().At(5, 25), (Cell{'C', 12, 0}));
  EXPECT_EQ(platform.screen().WindowBottom(), 25);
  // On this way out the line is closed first and the register read afterwards.
  // EndKeepingModemLines does it the other way round.
  EXPECT_EQ(platform.portLog(),
            (Log{"open COM1 2400", "close", "read control", "write control DTR RTS"}));
  EXPECT_EQ(platform.sleeps(), std::vector<double>{1});
  EXPECT_EQ(platform.sent(), "");  // nothing more goes to the caller
}

// The register is read before the close, so the value written back holds the modem lines as they
// were during the call, with DTR added: here RTS was raised and DTR low, and both end up raised.
TEST_F(PortTest, TheTimeLimitAndTrapWayOutWritesBackTheRegisterAfterClosing) {
  ConnectCaller();
  platform.SetModemControl({false, true});
  const auto end = RunToEnd([&] { EndKeepingModemLines(t, ExitRow::kTimeLimit); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kTimeLimit);
  EXPECT_EQ(platform.portLog(),
            (Log{"open COM1 2400", "read control", "close", "write control DTR RTS"}));
  EXPECT_EQ(platform.modemControl(), (ModemControl{true, true}));
}

TEST_F(PortTest, OutputWaitsForClearToSend) {
  ConnectCaller();
  platform.SetModemLines(true, false);    // CTS low
  platform.SetModemLines(true, true, 5);  // raised after five seconds
  t.state.CurrentText = "hello";
  SendText(t);
  EXPECT_EQ(platform.sent(), "hello\r\n");
  EXPECT_DOUBLE_EQ(platform.Elapsed(), 5);
}

// The wait for CTS must watch the carrier as well. CTS stays low here, so without that check the
// hang-up at three seconds would go unnoticed until the deadline.
TEST_F(PortTest, ACallerWhoHangsUpDuringAStalledWaitIsNoticed) {
  ConnectCaller();
  platform.SetModemLines(true, false);
  platform.SetModemLines(false, false, 3);
  t.state.CurrentText = "hello";
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_EQ(platform.sent(), "");
}

TEST_F(PortTest, ClearToSendHeldDownForAMinuteIsTheCallerGone) {
  ConnectCaller();
  platform.SetModemLines(true, false);     // CTS low
  // CTS does come back, but only after the deadline, so a wait without a limit would send the text
  // and return normally.
  platform.SetModemLines(true, true, 61);  // too late
  t.state.CurrentText = "hello";
  const auto end = RunToEnd([&] { SendText(t); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row, ExitRow::kCarrierLost);
  EXPECT_EQ(platform.sent(), "");
  EXPECT_DOUBLE_EQ(platform.Elapsed(), kOutputDeadlineSeconds + 1);  // then the pause
  // The 55 columns are the 24 blanks, cut off by substr, and the 31 characters of the message.
  EXPECT_EQ(RowStart(5, 55).substr(24), "Carrier Dropped - Returning to ");
  EXPECT_EQ(platform.portLog().back(), "write control DTR RTS");
}

TEST_F(PortTest, InsideTheErrorTrapOutputDoesNotWaitForClearToSend) {
  ConnectCaller();
  platform.SetModemLines(true, false);  // CTS low for good
  // Set by hand to test the flag alone, without running ErrorTrap. With it cleared, CTS low for
  // good would end this call as a lost carrier.
  t.state.InErrorTrap = 1;
  t.state.CurrentText = "Failure";
  SendText(t);
  EXPECT_EQ(platform.sent(), "Failure\r\n");
}

// SendText lets the error out to its caller with the number unchanged, so that ErrorTrap can pick
// its message by it; 57 gives "Comm Port I/O Error".
TEST_F(PortTest, AFailingLineWriteIsARunTimeError) {
  ConnectCaller();
  platform.FailNextLineWrite(57);
  t.state.CurrentText = "x";
  try {
    SendText(t);
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 57);
  }
}

}  // namespace
}  // namespace cw
