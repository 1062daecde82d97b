// The door on a raw telnet socket, handed over as inetd or a socket unit hands it
// (telnet:stdio, telnet:fd:3): a real telnet client plays a whole visit and shows exactly
// what any other line would; a client's negotiation among the answers is never typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/socket_door.h"

namespace cw::test {
namespace {

using namespace ansi;
using namespace std::string_view_literals;

constexpr char kTelnetClient[] = "/usr/bin/inetutils-telnet";

// A real telnet client connected to `port`, on a terminal of its own of type `term`, which
// it names when the door asks.
std::unique_ptr<ProgramRun> TelnetClient(int port, const std::string& term) {
  RunOptions options;
  options.args = {"127.0.0.1", std::to_string(port)};
  options.console = TerminalStart::kCooked;  // as a user's terminal is
  options.lineVariable = "";
  options.env["TERM"] = term;
  return std::make_unique<ProgramRun>(kTelnetClient, options);
}

struct TelnetCase {
  SocketHandover handover;
  const char* term;  // the client's terminal
  bool ansiClear;    // whether a clear comes as ESC [H ESC [2J rather than the form feed
};

// `bytes` as a terminal that takes a form feed as a line feed is sent them.
std::string WithAnsiClears(std::string bytes) {
  for (size_t at; (at = bytes.find('\f')) != std::string::npos;)
    bytes.replace(at, 1, "\x1b[H\x1b[2J");
  return bytes;
}

class E2eTelnetClient : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(E2eTelnetClient, PlaysTheTitleTheForestAndASpellAndShowsWhatAnyLineWouldShow) {
  ASSERT_EQ(::access(kTelnetClient, X_OK), 0) << "install inetutils-telnet (scripts/test does)";
  HostNode node({"--player", "name=`2Sir `0Bob,level=1,charm=10,strength=10,gold=500"});
  const PlayerRecord before = node.Player();
  SocketDoor door(node, GetParam().handover, kEvenSecond);
  // What the client shows on its terminal.
  Caller client(TelnetClient(door.port(), GetParam().term), Caller::Sees::kConsole,
                "the telnet client");
  ProgramRun& run = door.Start();
  ASSERT_TRUE(client.Play(SavingVisit(Encounter::kAccepted)));
  EXPECT_EQ(run.Wait(), 0) << run.errorOutput();
  EXPECT_EQ(client.End(), 0);  // the client ends when the host closes

  // The client shows the title as the door sent it, and from the menu on exactly the bytes
  // of the visit: no local echo, no negotiation shown, nothing lost, then its own goodbye.
  const std::string& shown = client.Received();
  EXPECT_NE(shown.find("Escape character is '^]'.\r\n"), std::string::npos) << Printable(shown);
  EXPECT_NE(shown.find("Charmwright"), std::string::npos);
  const size_t prompt = shown.find("  > ");
  ASSERT_NE(prompt, std::string::npos);
  const std::string got = shown.substr(prompt + 4);
  const auto strength = NumberAfter(got, "increased to ");
  const auto minutes = NumberAfter(got, "Your choice, Sir Bob [" + kGrey);
  ASSERT_TRUE(strength && minutes) << Printable(got);
  const std::string menu = CottageMenu("Sir Bob", std::to_string(*minutes));
  const std::string visit = Typed("E") + ForestWalk(false) + CottageArrival(false) + menu +
                            Typed("S") + StrengthOffer(false, before.charm) + Typed("Y") +
                            StrengthPotion(false, static_cast<int>(*strength)) + menu + Typed("N") +
                            EncounterQuestion(false) + Typed("Y") + Pass(false, true) +
                            NightEnding(true);
  EXPECT_EQ(Printable(got), Printable((GetParam().ansiClear ? WithAnsiClears(visit) : visit) +
                                      "Connection closed by foreign host.\r\n"));
  EXPECT_EQ(shown.find('\xff'), std::string::npos);

  // And the visit was saved for the host.
  PlayerRecord expected = before;
  expected.strength = static_cast<int16_t>(*strength);
  EXPECT_EQ(Describe(node.Player()), Describe(expected));
}

// An xterm's client names it, and every clear comes as the ANSI clear; a BBS terminal's gets
// the form feed, byte for byte as every other line.
INSTANTIATE_TEST_SUITE_P(Handovers, E2eTelnetClient,
                         ::testing::Values(TelnetCase{SocketHandover::kStdio, "xterm-256color",
                                                      true},
                                           TelnetCase{SocketHandover::kFd3, "ansi", false}),
                         [](const ::testing::TestParamInfo<TelnetCase>& test) {
                           return test.param.handover == SocketHandover::kStdio ? "TelnetStdioXterm"
                                                                                : "TelnetFd3Ansi";
                         });

TEST(E2eTelnetBytes, NegotiationAndAWindowSizeAmongTheAnswersAreNeverTyped) {
  HostNode node;
  const std::map<std::string, std::string> before = node.Files();
  SocketDoor door(node, SocketHandover::kStdio);
  auto owned = std::make_unique<RawCaller>(door.port());
  RawCaller& caller = *owned;
  ProgramRun& run = door.Start();
  ASSERT_TRUE(caller.WaitFor("  > "));
  // The offer comes first (the client says nothing of its terminal: a second's wait), then
  // the title as on any line.
  const std::string offer = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18";
  EXPECT_TRUE(caller.Received().starts_with(offer)) << Printable(caller.Received().substr(0, 12));
  EXPECT_EQ(caller.Received().find('\xff', offer.size()), std::string::npos);
  const size_t menu = caller.Received().size();

  // A client's opening (agreeing to both offers, offering its window size and terminal
  // type), its window size anyway, a NOP, then E and Enter as CR NUL.
  caller.Send(
      "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfb\x18"
      "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
      "E\xff\xf1\r\x00"sv);
  ASSERT_TRUE(caller.WaitFor("<More>", 10, menu));
  const std::string forest = caller.Received().substr(menu);
  // The client's window size is refused, its terminal type asked for (too late for the
  // title; it never answers), then the echo and the forest.
  EXPECT_TRUE(forest.starts_with("\xff\xfe\x1f\xff\xfa\x18\x01\xff\xf0" + Typed("E") + "\f\r\n"))
      << Printable(forest);
  EXPECT_EQ(forest.find("Valid Letter"), std::string::npos);

  // 255 typed at <More> is echoed doubled; Enter as CR LF.
  const size_t more = caller.Received().size();
  caller.Send("\xff\xff\r\n"sv);
  ASSERT_TRUE(caller.WaitFor("<More>", 10, more));
  EXPECT_TRUE(caller.Received().substr(more).starts_with("\xff\xff\r\n"))
      << Printable(caller.Received().substr(more));

  // The caller goes: carrier lost, nothing saved.
  owned.reset();
  EXPECT_EQ(run.Wait(), 4);
  EXPECT_EQ(node.Files(), before);
}

// A client's Synch, IAC DM sent as TCP urgent data, as inetutils telnet sends it (the IAC
// urgent, "send synch") and as others do (the DM urgent): either way it is taken out as the
// command it is, and the keys after it are the caller's answer.
TEST(E2eTelnetBytes, ASynchSentAsUrgentDataIsNeitherTypedNorSwallowsTheNextKey) {
  struct Synch {
    std::string_view urgent;  // sent out of band, its last byte the urgent one
    std::string_view after;   // sent in band after it
  };
  for (const Synch& synch : {Synch{"\xff"sv, "\xf2"sv}, Synch{"\xff\xf2"sv, ""sv}}) {
    SCOPED_TRACE(Printable(std::string(synch.urgent)));
    HostNode node;
    SocketDoor door(node, SocketHandover::kStdio);
    auto owned = std::make_unique<RawCaller>(door.port());
    RawCaller& caller = *owned;
    ProgramRun& run = door.Start();
    ASSERT_TRUE(caller.WaitFor("  > "));
    const size_t menu = caller.Received().size();
    caller.SendUrgent(synch.urgent);
    if (!synch.after.empty()) caller.Send(synch.after);
    caller.Send("E\r\x00"sv);
    EXPECT_TRUE(caller.WaitFor("<More>", 10, menu));
    EXPECT_TRUE(caller.Received().substr(menu).starts_with(Typed("E") + "\f\r\n"))
        << Printable(caller.Received().substr(menu));
    owned.reset();
    EXPECT_EQ(run.Wait(), 4);
  }
}

}  // namespace
}  // namespace cw::test
