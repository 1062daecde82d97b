/*
 * Checks the door's side of the Telnet protocol. TelnetOpen yields the opening offers,
 * TelnetDecode splits received bytes into the caller's data and the replies to send back, and
 * TelnetEncode prepares outgoing data. A TelnetState carries option settings, half-received
 * commands and the terminal type from one call to the next, so a connection needs one state
 * throughout. Whether TelnetOpen ran first changes the replies, because an answer to an offer
 * already made needs none.
 */
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace cw {
namespace {

// These are plain char so that they fit the char list of Bytes; an unsigned constant of 255 would
// be a narrowing error there where char is signed.
constexpr char IAC = '\xff';
constexpr char WILL = '\xfb';
constexpr char WONT = '\xfc';
constexpr char DO = '\xfd';
constexpr char DONT = '\xfe';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';
constexpr char ECHO = '\x01';
constexpr char SGA = '\x03';
constexpr char NAWS = '\x1f';
constexpr char TTYPE = '\x18';

// The length comes from the list, so a NUL byte stays in the string; built from a bare literal, it
// would end there.
std::string Bytes(std::initializer_list<char> bytes) {
  return std::string(bytes);
}

struct Decoded {
  std::string data;
  std::string replies;
};

// A line opened as the door opens it (the offer sent), then `received` fed in one piece.
Decoded AfterOpen(const std::string& received) {
  TelnetState s;
  // The opening bytes are dropped here, so that replies holds just the answers to what was
  // received.
  TelnetOpen(s);
  Decoded out;
  TelnetDecode(s, received, out.data, out.replies);
  return out;
}

TEST(Telnet, TheOpeningOffersEchoAndSuppressGoAheadAndAsksForTheTerminalTypeOnce) {
  TelnetState s;
  // The state remembers that the opening was sent, which is why the second call returns nothing.
  EXPECT_EQ(TelnetOpen(s), Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, TTYPE}));
  EXPECT_EQ(TelnetOpen(s), "");
}

// A CR is one line end, and a LF or NUL directly after it is swallowed. So CR CR LF gives two CRs,
// while a LF or NUL without a CR before it is kept. A command between CR and LF does not break the
// pair.
TEST(Telnet, TheCallersBytesComeOutWithoutTheCommandsAroundThem) {
  struct Case {
    const char* what;
    std::string received;
    std::string data;
  } cases[] = {
      {"plain bytes", "E\r", "E\r"},
      {"IAC IAC is the byte 255", Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', IAC, 'b'})},
      {"CR NUL is one CR", Bytes({'E', '\r', '\0', 'Y'}), "E\rY"},
      {"CR LF is one CR", "E\r\nY\r\n", "E\rY\r"},
      {"a bare LF stays", "E\nY", "E\nY"},
      {"CR CR LF: two line ends", "\r\r\n", "\r\r"},
      {"NUL alone stays", Bytes({'\0', 'x'}), Bytes({'\0', 'x'})},
      {"negotiation between letters",
       Bytes({'E', IAC, DO, ECHO, IAC, WILL, NAWS, IAC, WONT, TTYPE, '\r'}), "E\r"},
      {"a window-size subnegotiation", Bytes({'E', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, '\r'}),
       "E\r"},
      {"255 inside a subnegotiation", Bytes({IAC, SB, NAWS, IAC, IAC, 1, 0, 24, IAC, SE, 'x'}),
       "x"},
      {"a subnegotiation cut short by a command", Bytes({IAC, SB, NAWS, 0, IAC, DO, ECHO, 'x'}),
       "x"},
      {"one-byte commands (NOP, AYT, GA)", Bytes({'a', IAC, '\xf1', IAC, '\xf6', IAC, '\xf9', 'b'}),
       "ab"},
      {"a command between CR and LF: still one line end", Bytes({'\r', IAC, '\xf1', '\n', 'x'}),
       "\rx"},
      {"CR then 255", Bytes({'\r', IAC, IAC}), Bytes({'\r', IAC})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfterOpen(c.received).data, c.data) << c.what;
  }
}

// Replying just to real changes keeps two ends from answering each other forever. For echo, the
// opening has already offered it, so DO is silent; DONT then turns it off and gets WONT, and a
// later DO turns it on again and gets WILL.
TEST(Telnet, RequestsAreAnsweredOnlyWhenTheyWouldChangeAnOption) {
  struct Case {
    const char* what;
    std::string received;
    std::string replies;
  } cases[] = {
      {"agreement to our offers gets no answer", Bytes({IAC, DO, ECHO, IAC, DO, SGA}), ""},
      {"a repeated agreement neither", Bytes({IAC, DO, ECHO, IAC, DO, ECHO}), ""},
      {"refusal of an offer gets no answer", Bytes({IAC, DONT, ECHO}), ""},
      {"asked for an option we do not have: refused", Bytes({IAC, DO, TTYPE}),
       Bytes({IAC, WONT, TTYPE})},
      {"the client's own options: refused", Bytes({IAC, WILL, NAWS, IAC, WILL, '\x20'}),
       Bytes({IAC, DONT, NAWS, IAC, DONT, '\x20'})},
      {"the client refusing to name its terminal: nothing", Bytes({IAC, WONT, TTYPE}), ""},
      {"the client turning its option off: nothing", Bytes({IAC, WONT, NAWS}), ""},
      {"asked to stop an option that is on: agreed", Bytes({IAC, DO, ECHO, IAC, DONT, ECHO}),
       Bytes({IAC, WONT, ECHO})},
      {"asked again after stopping: agreed again",
       Bytes({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DO, ECHO}),
       Bytes({IAC, WONT, ECHO, IAC, WILL, ECHO})},
      {"asked to stop what is off: nothing", Bytes({IAC, DONT, TTYPE}), ""},
  };
  for (const Case& c : cases) {
    const Decoded out = AfterOpen(c.received);
    EXPECT_EQ(out.replies, c.replies) << c.what;
    // Negotiation must not leak into what the caller typed.
    EXPECT_EQ(out.data, "") << c.what;
  }
}

// The client's side of the terminal-type question, after the door's opening.
struct TypeCase {
  const char* what;
  std::string received;
  std::string replies;
  std::string type;
  // True once the client has refused or given its name, so that no further answer is awaited. A
  // refusal settles with an empty type; a client that has agreed but not yet answered is
  // unsettled.
  bool settled;
};

TEST(Telnet, TheTerminalTypeIsAskedForOnceTheClientAgreesAndKeptAsNamed) {
  // In a terminal-type subnegotiation, 1 asks for the name and 0 introduces it.
  const std::string ask = Bytes({IAC, SB, TTYPE, 1, IAC, SE});
  // Left open on purpose: each case appends the name and then either IAC SE, which completes it,
  // or another command, which discards it.
  const std::string is = Bytes({IAC, SB, TTYPE, 0});
  const TypeCase cases[] = {
      {"agreed, then named", Bytes({IAC, WILL, TTYPE}) + is + "XTERM-256COLOR" + Bytes({IAC, SE}),
       ask, "XTERM-256COLOR", true},
      {"refused", Bytes({IAC, WONT, TTYPE}), "", "", true},
      {"agreed, not yet named", Bytes({IAC, WILL, TTYPE}), ask, "", false},
      {"agreed twice: asked once", Bytes({IAC, WILL, TTYPE, IAC, WILL, TTYPE}), ask, "", false},
      {"a second answer does not change the first",
       Bytes({IAC, WILL, TTYPE}) + is + "ANSI" + Bytes({IAC, SE}) + is + "VT100" + Bytes({IAC, SE}),
       ask, "ANSI", true},
      {"a name never asked for is not taken", is + "XTERM" + Bytes({IAC, SE}), "", "", false},
      {"a name cut short by a command is not taken",
       Bytes({IAC, WILL, TTYPE}) + is + "XTE" + Bytes({IAC, DO, ECHO}), ask, "", false},
      {"a 255 in the name is one byte",
       Bytes({IAC, WILL, TTYPE}) + is + Bytes({'A', IAC, IAC, 'B', IAC, SE}), ask,
       Bytes({'A', IAC, 'B'}), true},
      {"a long name is kept to 40 characters",
       Bytes({IAC, WILL, TTYPE}) + is + std::string(60, 'X') + Bytes({IAC, SE}), ask,
       std::string(40, 'X'), true},
      {"a window size between the answers changes nothing",
       Bytes({IAC, WILL, TTYPE, IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}) + is + "LINUX" +
           Bytes({IAC, SE}),
       ask, "LINUX", true},
      {"named, then turned off: the name stays",
       Bytes({IAC, WILL, TTYPE}) + is + "SCREEN" + Bytes({IAC, SE, IAC, WONT, TTYPE}),
       ask + Bytes({IAC, DONT, TTYPE}), "SCREEN", true},
  };
  for (const TypeCase& c : cases) {
    TelnetState s;
    TelnetOpen(s);
    Decoded out;
    TelnetDecode(s, c.received, out.data, out.replies);
    EXPECT_EQ(out.replies, c.replies) << c.what;
    EXPECT_EQ(out.data, "") << c.what;
    EXPECT_EQ(s.terminalType, c.type) << c.what;
    EXPECT_EQ(s.typeSettled, c.settled) << c.what;
  }
}

// There is no TelnetOpen here, so DO has not been sent yet and goes out together with the
// question. After an opening, the same WILL brings the question alone.
TEST(Telnet, AClientOfferingItsTypeUnaskedIsAgreedToAndAsked) {
  TelnetState s;
  std::string data, replies;
  TelnetDecode(s, Bytes({IAC, WILL, TTYPE}), data, replies);
  EXPECT_EQ(replies, Bytes({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}));
}

// Without an opening, DO ECHO is a new request and gets WILL; after one, it would merely confirm
// the offer and get no reply.
TEST(Telnet, WithoutAnOfferTheDoorStillAgreesToEchoWhenAsked) {
  TelnetState s;
  std::string data, replies;
  TelnetDecode(s, Bytes({IAC, DO, ECHO}), data, replies);
  EXPECT_EQ(replies, Bytes({IAC, WILL, ECHO}));
}

TEST(Telnet, BytesSplitAnywhereDecodeTheSame) {
  const std::string received =
      Bytes({'E', IAC, DO,  ECHO, IAC,  SB,  NAWS, 0,    80,  IAC,  IAC,  24,  IAC,
             SE,  IAC, IAC, '\r', '\0', 'Y', '\r', '\n', IAC, WILL, NAWS, '\r'});
  const Decoded whole = AfterOpen(received);
  // The window size vanishes along with its doubled 255, the later IAC IAC gives one 255, and CR
  // NUL and CR LF give one CR each.
  EXPECT_EQ(whole.data, Bytes({'E', IAC, '\r', 'Y', '\r', '\r'}));
  EXPECT_EQ(whole.replies, Bytes({IAC, DONT, NAWS}));
  // The cuts fall inside commands, between doubled 255s and between CR and LF. The first and last
  // cut also pass an empty piece, which must change nothing.
  for (size_t cut = 0; cut <= received.size(); ++cut) {
    TelnetState s;
    TelnetOpen(s);
    Decoded split;
    TelnetDecode(s, received.substr(0, cut), split.data, split.replies);
    // Output is appended to the same strings, so the two calls together must equal the single one.
    TelnetDecode(s, received.substr(cut), split.data, split.replies);
    EXPECT_EQ(split.data, whole.data) << "cut at " << cut;
    EXPECT_EQ(split.replies, whole.replies) << "cut at " << cut;
  }
}

TEST(Telnet, The255ByteIsSentDoubledAndDecodesBack) {
  const std::string data = Bytes({'a', IAC, 'b', IAC, IAC, '\x1b', '[', 'm'});
  const std::string sent = TelnetEncode(data);
  // Each 255 becomes two, so the adjacent pair becomes four and eight bytes grow to eleven.
  EXPECT_EQ(sent, Bytes({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC, '\x1b', '[', 'm'}));
  EXPECT_EQ(AfterOpen(sent).data, data);
  // Encoding leaves CR LF alone, though decoding would shorten it to CR. The round trip above
  // therefore holds for data without such line ends.
  EXPECT_EQ(TelnetEncode("Charmwright\r\n"), "Charmwright\r\n");
}

}  // namespace
}  // namespace cw
