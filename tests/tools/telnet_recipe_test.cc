// The README's stand-alone recipe, end to end: cwhost start under a launcher that hands it a
// raw telnet socket (as inetd or a systemd socket unit does) with the door's line set to
// telnet:stdio, and a caller with a real telnet client on a loopback port playing a visit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/door_session.h"
#include "tests/support/built_program.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace cw::test {
namespace {

const std::string kDoorLine =
    "C:\\LORD\\IGM\\CWRIGHT1.EXE /CPC:\\LORD\\IGM /N*\r\n`2Charm`0wright!\r\n";
constexpr char kTelnetClient[] = "/usr/bin/inetutils-telnet";

// A port file's number, once the launcher has written it.
std::string AwaitPort(const std::string& file) {
  for (int i = 0; i < 200 && !HostFileExists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string port = ReadHostFile(file);
  while (!port.empty() && port.back() == '\n') port.pop_back();
  return port;
}

class TelnetRecipe : public ::testing::TestWithParam<bool> {};

// The parameter: standard error on the socket too (inetd), or apart (a systemd unit's
// StandardError=journal).
TEST_P(TelnetRecipe, ACallerWithARealTelnetClientPlaysAVisitThroughCwhostStart) {
  const bool inetd = GetParam();
  ASSERT_EQ(::access(kTelnetClient, X_OK), 0) << "install inetutils-telnet (scripts/test does)";

  HostNode node({"--player", "name=`2Sir `0Bob,charm=10,strength=10"});
  WriteHostFile(node.Host("3RDPARTY.DAT"), kDoorLine);
  const PlayerRecord before = node.Player();
  TempDir ports;

  // The recipe's service: cwhost start 1 with the line on the socket as telnet:stdio.
  RunOptions service;
  service.args = {ports / "port"};
  if (inetd) service.args.push_back("--stderr-to-socket");
  for (const std::string& arg :
       {std::string("--"), BuiltProgram("cwhost"), std::string("start"), std::string("1")})
    service.args.push_back(arg);
  service.env = {{"CHARMWRIGHT_DRIVE_C", node.root()}, {"CHARMWRIGHT_COM1", "telnet:stdio"}};
  service.cwd = node.root();
  service.lineVariable = "";
  service.errors = ErrorsTo::kCapture;
  service.faketime = kOddSecond;  // the encounter lowers charm: both fields change
  ProgramRun launcher(CW_INETD_LAUNCHER, service);
  const std::string port = AwaitPort(ports / "port");
  ASSERT_FALSE(port.empty()) << launcher.errorOutput();

  RunOptions client;
  client.args = {"127.0.0.1", port};
  client.lineVariable = "";
  client.console = TerminalStart::kCooked;  // a caller's own terminal; telnet sets its modes
  client.env["TERM"] = "ansi";              // a BBS terminal, which clears on a form feed
  ProgramRun telnet(kTelnetClient, client);
  Caller caller(telnet, Caller::Sees::kConsole, "the telnet client");
  ASSERT_TRUE(caller.Await("Escape character is"));
  ASSERT_TRUE(caller.Play(SavingVisit(Encounter::kAccepted)));
  EXPECT_TRUE(caller.Await("Connection closed by foreign host."));
  EXPECT_EQ(launcher.Wait(30), 0) << launcher.errorOutput();
  telnet.Wait(10);

  // What the client showed: the door's texts and colours, nothing of the negotiation, no
  // echo of its own, and none of cwhost's report.
  const std::string shown = caller.Received();
  const std::string door = shown.substr(shown.find("Escape character is"));
  EXPECT_TRUE(OnlyColourSequences(door));
  EXPECT_EQ(door.find("Try entering a Valid Letter"), std::string::npos) << Printable(door);
  EXPECT_EQ(door.find('\xff'), std::string::npos);
  EXPECT_EQ(door.find("ended with status"), std::string::npos) << Printable(door);
  // The answer at the main menu shows once: the door echoes it, the client does not.
  const size_t prompt = door.find("Sir Bob  > ");
  ASSERT_NE(prompt, std::string::npos) << Printable(door);
  std::string answer = door.substr(prompt + 11, door.find('\f', prompt) - prompt - 11);
  std::erase(answer, '\r');
  std::erase(answer, '\n');
  EXPECT_EQ(answer, "E") << Printable(door.substr(prompt, 40));

  const PlayerRecord after = node.Player();
  EXPECT_GT(after.strength, before.strength);
  EXPECT_EQ(after.charm, before.charm - 4);
  if (!inetd) {
    const std::string report = launcher.errorOutput();
    EXPECT_NE(report.find("cwhost: node 1: entry 1 of C:\\LORD\\3RDPARTY.DAT"), std::string::npos)
        << report;
    EXPECT_NE(report.find(" ended with status 0: the caller went back to the host\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  119  strength       10 -> " + std::to_string(after.strength)),
              std::string::npos)
        << report;
  }
}

std::string LauncherName(const ::testing::TestParamInfo<bool>& launcher) {
  return launcher.param ? "InetdStderrOnTheSocket" : "SystemdStderrToTheJournal";
}

INSTANTIATE_TEST_SUITE_P(Launchers, TelnetRecipe, ::testing::Values(false, true), LauncherName);

}  // namespace
}  // namespace cw::test
