// The telnet protocol as a BBS speaks it on a raw telnet socket: one state machine that
// takes the bytes a client sends apart into the caller's data and the commands around it,
// and yields the answers to send back. The door offers to echo and to suppress go-ahead
// (character-at-a-time, no local echo by the client), asks the client for its terminal type,
// and refuses every other option.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

inline constexpr uint8_t kTelnetSe = 240;    // end of a subnegotiation
inline constexpr uint8_t kTelnetSb = 250;    // start of a subnegotiation
inline constexpr uint8_t kTelnetWill = 251;  // WILL, WONT, DO, DONT: an option follows
inline constexpr uint8_t kTelnetWont = 252;
inline constexpr uint8_t kTelnetDo = 253;
inline constexpr uint8_t kTelnetDont = 254;
inline constexpr uint8_t kTelnetIac = 255;  // "interpret as command"; doubled, the byte 255
inline constexpr uint8_t kTelnetEcho = 1;
inline constexpr uint8_t kTelnetSuppressGoAhead = 3;
inline constexpr uint8_t kTelnetTerminalType = 24;
// The two kinds of a terminal-type subnegotiation: the client's answer, and the request.
inline constexpr uint8_t kTelnetTypeIs = 0;
inline constexpr uint8_t kTelnetTypeSend = 1;
// The longest terminal type kept (the protocol allows 40 characters).
inline constexpr size_t kTerminalTypeLimit = 40;

struct TelnetState {
  enum class Phase : uint8_t {
    kData,       // caller's bytes
    kCommand,    // after IAC
    kOption,     // after IAC and WILL/WONT/DO/DONT: the option byte comes next
    kSub,        // inside IAC SB ... IAC SE
    kSubCommand  // after an IAC inside a subnegotiation
  };
  enum class Side : uint8_t { kNo, kYes, kWantYes };

  Phase phase = Phase::kData;
  uint8_t verb = 0;      // the WILL/WONT/DO/DONT waiting for its option
  bool afterCr = false;  // a carriage return was passed up: a NUL or LF next belongs to it
  // Our side of each option: off, on, or offered and not yet answered.
  std::array<Side, 256> ours{};
  // The client's side of TERMINAL-TYPE, the one option of the client's the door wants.
  Side theirType = Side::kNo;
  // The subnegotiation being read (its option byte first), at most what a type needs.
  std::string sub;
  // The terminal type the client named, and whether the question is settled: answered, or
  // refused (the type then stays empty).
  std::string terminalType;
  bool typeSettled = false;
};

// What the door sends when the line opens: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
// IAC DO TERMINAL-TYPE.
std::string TelnetOpen(TelnetState& s);

// Takes received bytes apart: the caller's data is appended to `data` (IAC IAC as one 255,
// CR NUL and CR LF as one CR, every command and subnegotiation removed) and the answers to
// send to `replies`: negotiations, and the request for the terminal type once the client
// agrees to tell it. Bytes may be fed in pieces split anywhere.
void TelnetDecode(TelnetState& s, std::string_view received, std::string& data,
                  std::string& replies);

// The bytes to send for `data`: every 255 doubled.
std::string TelnetEncode(std::string_view data);

// The protocol as a byte filter between a raw telnet stream and the door, which sees the
// caller's bytes alone and writes plain bytes.
class TelnetFilter {
 public:
  // What goes out first, when the line opens.
  std::string Open() { return TelnetOpen(state_); }
  // `received` taken apart: the caller's data appended to `data`, the answers to `replies`.
  void Decode(std::string_view received, std::string& data, std::string& replies) {
    TelnetDecode(state_, received, data, replies);
  }
  std::string Encode(std::string_view data) const { return TelnetEncode(data); }
  // The client's terminal type as it named it ("XTERM-256COLOR"), empty while unknown.
  const std::string& terminalType() const { return state_.terminalType; }
  // Whether the client has answered the question of its terminal type, either way.
  bool terminalTypeSettled() const { return state_.typeSettled; }

 private:
  TelnetState state_;
};

}  // namespace cw
