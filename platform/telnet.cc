#include "platform/telnet.h"

namespace cw {

namespace {

bool WeSupport(uint8_t option) {
  return option == kTelnetEcho || option == kTelnetSuppressGoAhead;
}

void Send(std::string& replies, uint8_t verb, uint8_t option) {
  replies += static_cast<char>(kTelnetIac);
  replies += static_cast<char>(verb);
  replies += static_cast<char>(option);
}

// IAC SB TERMINAL-TYPE SEND IAC SE: the client has agreed to name its type; ask for it.
void AskForType(std::string& replies) {
  replies += static_cast<char>(kTelnetIac);
  replies += static_cast<char>(kTelnetSb);
  replies += static_cast<char>(kTelnetTerminalType);
  replies += static_cast<char>(kTelnetTypeSend);
  replies += static_cast<char>(kTelnetIac);
  replies += static_cast<char>(kTelnetSe);
}

// The client's WILL or WONT TERMINAL-TYPE. Agreement to the door's own request gets no
// answer but the question itself; a refusal settles it with no type.
void NegotiateType(TelnetState& s, uint8_t verb, std::string& replies) {
  using Side = TelnetState::Side;
  if (verb == kTelnetWill) {
    if (s.theirType == Side::kYes) return;
    if (s.theirType == Side::kNo) Send(replies, kTelnetDo, kTelnetTerminalType);
    s.theirType = Side::kYes;
    if (!s.typeSettled) AskForType(replies);
    return;
  }
  if (s.theirType == Side::kYes) Send(replies, kTelnetDont, kTelnetTerminalType);
  s.theirType = Side::kNo;
  s.typeSettled = true;
}

// A whole subnegotiation: the client's answer IS <type> is kept, once; any other is dropped.
void FinishSub(TelnetState& s) {
  const std::string& sub = s.sub;
  if (sub.size() >= 2 && static_cast<uint8_t>(sub[0]) == kTelnetTerminalType &&
      static_cast<uint8_t>(sub[1]) == kTelnetTypeIs && s.theirType == TelnetState::Side::kYes &&
      !s.typeSettled) {
    s.terminalType = sub.substr(2, kTerminalTypeLimit);
    s.typeSettled = true;
  }
  s.sub.clear();
}

void KeepSubByte(TelnetState& s, char c) {
  // The option, the kind and the type; bytes beyond are not needed to know it.
  if (s.sub.size() < kTerminalTypeLimit + 2) s.sub += c;
}

// A request about an option, answered so that a request is answered only when it would
// change the option's state: agreement to our own offer, or a repeat of what holds
// already, gets no answer, so two ends never answer each other without end.
void Negotiate(TelnetState& s, uint8_t verb, uint8_t option, std::string& replies) {
  if (option == kTelnetTerminalType && (verb == kTelnetWill || verb == kTelnetWont)) {
    NegotiateType(s, verb, replies);
    return;
  }
  TelnetState::Side& ours = s.ours[option];
  switch (verb) {
    case kTelnetDo:
      if (ours == TelnetState::Side::kWantYes) {
        ours = TelnetState::Side::kYes;
      } else if (ours == TelnetState::Side::kNo) {
        if (WeSupport(option)) {
          ours = TelnetState::Side::kYes;
          Send(replies, kTelnetWill, option);
        } else {
          Send(replies, kTelnetWont, option);
        }
      }
      break;
    case kTelnetDont:
      if (ours == TelnetState::Side::kYes) Send(replies, kTelnetWont, option);
      ours = TelnetState::Side::kNo;
      break;
    case kTelnetWill:
      // The client's own options stay off: the door needs none of them.
      Send(replies, kTelnetDont, option);
      break;
    default:  // WONT: the client's side is off already
      break;
  }
}

}  // namespace

std::string TelnetOpen(TelnetState& s) {
  std::string offer;
  for (uint8_t option : {kTelnetEcho, kTelnetSuppressGoAhead}) {
    if (s.ours[option] != TelnetState::Side::kNo) continue;
    s.ours[option] = TelnetState::Side::kWantYes;
    Send(offer, kTelnetWill, option);
  }
  if (s.theirType == TelnetState::Side::kNo && !s.typeSettled) {
    s.theirType = TelnetState::Side::kWantYes;
    Send(offer, kTelnetDo, kTelnetTerminalType);
  }
  return offer;
}

void TelnetDecode(TelnetState& s, std::string_view received, std::string& data,
                  std::string& replies) {
  using Phase = TelnetState::Phase;
  for (const char c : received) {
    const auto byte = static_cast<uint8_t>(c);
    switch (s.phase) {
      case Phase::kData:
        if (byte == kTelnetIac) {
          s.phase = Phase::kCommand;
        } else if (s.afterCr && (byte == 0 || byte == '\n')) {
          s.afterCr = false;  // the second half of a line end already passed up
        } else {
          data += c;
          s.afterCr = byte == '\r';
        }
        break;
      case Phase::kCommand:
        if (byte == kTelnetIac) {
          data += c;
          s.afterCr = false;
          s.phase = Phase::kData;
        } else if (byte >= kTelnetWill) {
          s.verb = byte;
          s.phase = Phase::kOption;
        } else if (byte == kTelnetSb) {
          s.sub.clear();
          s.phase = Phase::kSub;
        } else {
          s.phase = Phase::kData;  // NOP, GA, AYT, ...: nothing the door acts on
        }
        break;
      case Phase::kOption:
        Negotiate(s, s.verb, byte, replies);
        s.phase = Phase::kData;
        break;
      case Phase::kSub:
        if (byte == kTelnetIac) {
          s.phase = Phase::kSubCommand;
        } else {
          KeepSubByte(s, c);
        }
        break;
      case Phase::kSubCommand:
        if (byte == kTelnetSe) {
          FinishSub(s);
          s.phase = Phase::kData;
        } else if (byte == kTelnetIac) {
          KeepSubByte(s, c);
          s.phase = Phase::kSub;  // a 255 inside the subnegotiation
        } else {
          // A command where IAC SE was due: the subnegotiation ends here, unfinished, and
          // the byte is the command it is.
          s.sub.clear();
          s.phase = Phase::kCommand;
          const char again[1] = {c};
          TelnetDecode(s, std::string_view(again, 1), data, replies);
        }
        break;
    }
  }
}

std::string TelnetEncode(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (const char c : data) {
    out += c;
    if (static_cast<uint8_t>(c) == kTelnetIac) out += c;
  }
  return out;
}

}  // namespace cw
