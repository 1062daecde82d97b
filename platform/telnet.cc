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

// A request about an option, answered so that a request is answered only when it would
// change the option's state: agreement to our own offer, or a repeat of what holds
// already, gets no answer, so two ends never answer each other without end.
void Negotiate(TelnetState& s, uint8_t verb, uint8_t option, std::string& replies) {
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
        if (byte == kTelnetIac) s.phase = Phase::kSubCommand;
        break;
      case Phase::kSubCommand:
        if (byte == kTelnetSe) {
          s.phase = Phase::kData;
        } else if (byte == kTelnetIac) {
          s.phase = Phase::kSub;  // a 255 inside the subnegotiation
        } else {
          // A command where IAC SE was due: the subnegotiation ends here, and the byte is
          // the command it is.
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
