// The telnet decoder, fed what a hostile client might send. Each input is used twice:
//  - as raw bytes off the wire, decoded whole and again in pieces cut where the input says:
//    the same data and the same answers however it is cut; answers are well-formed
//    negotiations only (and the question for the terminal type); no more data than bytes;
//  - as a script of what a client sends (data, negotiations, subnegotiations, one-byte
//    commands), built into wire bytes with the encoder: decoding gives back exactly the
//    data, with CR NUL and CR LF as one CR, and no byte of any command.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/telnet.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using cw::TelnetState;

struct Decoded {
  std::string data;
  std::string replies;
};

Decoded DecodeInPieces(const std::string& wire, const std::vector<size_t>& cuts) {
  TelnetState s;
  cw::TelnetOpen(s);
  Decoded out;
  size_t at = 0;
  for (size_t cut : cuts) {
    if (cut < at || cut > wire.size()) continue;
    cw::TelnetDecode(s, std::string_view(wire).substr(at, cut - at), out.data, out.replies);
    at = cut;
  }
  cw::TelnetDecode(s, std::string_view(wire).substr(at), out.data, out.replies);
  return out;
}

// Negotiations (IAC, a verb, an option) and the one question the door asks, for the
// terminal type (IAC SB TERMINAL-TYPE SEND IAC SE).
bool WellFormedReplies(const std::string& replies) {
  const std::string ask = {
      static_cast<char>(cw::kTelnetIac),          static_cast<char>(cw::kTelnetSb),
      static_cast<char>(cw::kTelnetTerminalType), static_cast<char>(cw::kTelnetTypeSend),
      static_cast<char>(cw::kTelnetIac),          static_cast<char>(cw::kTelnetSe)};
  for (size_t i = 0; i < replies.size();) {
    if (replies.compare(i, ask.size(), ask) == 0) {
      i += ask.size();
      continue;
    }
    if (i + 3 > replies.size()) return false;
    const auto iac = static_cast<uint8_t>(replies[i]);
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    if (iac != cw::kTelnetIac || verb < cw::kTelnetWill) return false;
    i += 3;
  }
  return true;
}

// The data as the caller meant it: a NUL or LF right after a CR belongs to the CR.
std::string WithLineEndsJoined(const std::string& data) {
  std::string out;
  bool afterCr = false;
  for (char c : data) {
    if (afterCr && (c == '\0' || c == '\n')) {
      afterCr = false;
      continue;
    }
    out += c;
    afterCr = c == '\r';
  }
  return out;
}

// Reads the input as a client's script.
class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(size_t count) {
    std::string out;
    while (count-- > 0 && More()) out += static_cast<char>(Byte());
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cw;
  using fuzz::Check;
  const std::string raw = fuzz::Bytes(data, size);

  std::vector<size_t> cuts;
  for (size_t i = 0; i < size && i < 16; ++i)
    cuts.push_back((data[i] * 131u + i * 17u) % (size + 1));
  std::vector<size_t> everyByte;
  for (size_t i = 1; i < size; ++i) everyByte.push_back(i);
  const Decoded whole = DecodeInPieces(raw, {});
  const Decoded pieces = DecodeInPieces(raw, cuts);
  const Decoded bytes = DecodeInPieces(raw, everyByte);
  Check(pieces.data == whole.data && bytes.data == whole.data, "the same data however cut");
  Check(pieces.replies == whole.replies && bytes.replies == whole.replies,
        "the same answers however cut");
  Check(whole.data.size() <= raw.size(), "no more data than bytes received");
  Check(WellFormedReplies(whole.replies), "answers are IAC, a verb and an option");

  // The same input as a script of what a client sends.
  Script script(data, size);
  std::string wire, sent;
  while (script.More()) {
    switch (script.Byte() % 4) {
      case 0: {  // data, escaped as a sender escapes it
        const std::string chunk = script.Bytes(script.Byte() % 16);
        sent += chunk;
        wire += TelnetEncode(chunk);
        break;
      }
      case 1:  // WILL, WONT, DO or DONT an option
        wire += static_cast<char>(kTelnetIac);
        wire += static_cast<char>(kTelnetWill + script.Byte() % 4);
        wire += static_cast<char>(script.Byte());
        break;
      case 2: {  // a subnegotiation of any content
        wire += static_cast<char>(kTelnetIac);
        wire += static_cast<char>(kTelnetSb);
        wire += TelnetEncode(script.Bytes(script.Byte() % 16));
        wire += static_cast<char>(kTelnetIac);
        wire += static_cast<char>(kTelnetSe);
        break;
      }
      default:  // a command of one byte: SE, NOP, DM, BRK, IP, AO, AYT, EC, EL, GA
        wire += static_cast<char>(kTelnetIac);
        wire += static_cast<char>(kTelnetSe + script.Byte() % 10);
        break;
    }
  }
  const std::string expected = WithLineEndsJoined(sent);
  const Decoded scripted = DecodeInPieces(wire, {});
  Check(scripted.data == expected, "exactly the data passes, every command removed");
  Check(DecodeInPieces(wire, cuts).data == expected, "exactly the data, however cut");
  Check(WellFormedReplies(scripted.replies), "answers to a script are negotiations");
  return 0;
}
