#include "platform/key_decoder.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace cw {

namespace {

int ScanForTilde(int code) {
  switch (code) {
    case 1:
    case 7:
      return 71;  // Home
    case 2:
      return 82;  // Insert
    case 3:
      return 83;  // Delete
    case 4:
    case 8:
      return 79;  // End
    case 5:
      return 73;  // Page Up
    case 6:
      return 81;  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return 59 + code - 11;  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return 64 + code - 17;  // F6-F10
    default:
      return 0;
  }
}

int ScanForFinal(char final) {
  switch (final) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    case 'P':
      return 59;
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;
    default:
      return 0;
  }
}

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

void KeyDecoder::Feed(char byte) {
  pending_ += byte;
  Decode();
}

std::string KeyDecoder::TakeKey() {
  if (!HasKey()) return "";
  std::string key = std::move(keys_[taken_++]);
  if (taken_ == keys_.size()) {
    keys_.clear();
    taken_ = 0;
  }
  return key;
}

void KeyDecoder::EmitScan(int scan) {
  if (scan != 0) Emit(std::string(1, '\0') + static_cast<char>(scan));
}

void KeyDecoder::Flush() {
  // A pending Esc with nothing after it in time is the Esc key; the rest of an unfinished
  // sequence is dropped rather than taken for typed characters.
  if (!pending_.empty() && pending_[0] == '\x1b') Emit("\x1b");
  pending_.clear();
}

void KeyDecoder::Decode() {
  while (!pending_.empty()) {
    const auto lead = static_cast<unsigned char>(pending_[0]);
    if (lead == 0x1b) {
      if (pending_.size() < 2) return;
      const char second = pending_[1];
      if (second == '[' || second == 'O') {
        // CSI "ESC [ params final" or SS3 "ESC O final"; the Linux console's F1-F5 are
        // "ESC [ [ A" to "ESC [ [ E".
        size_t i = 2;
        if (second == '[' && pending_.size() > 2 && pending_[2] == '[') {
          if (pending_.size() < 4) return;
          const char f = pending_[3];
          if (f >= 'A' && f <= 'E') EmitScan(59 + (f - 'A'));
          pending_.erase(0, 4);
          continue;
        }
        while (i < pending_.size() &&
               ((pending_[i] >= '0' && pending_[i] <= '9') || pending_[i] == ';'))
          ++i;
        if (i >= pending_.size()) {
          if (pending_.size() > 32) pending_.clear();  // never a key: give up on it
          return;
        }
        const char final = pending_[i];
        if (final == '~') {
          EmitScan(ScanForTilde(std::atoi(pending_.c_str() + 2)));
        } else {
          EmitScan(ScanForFinal(final));
        }
        pending_.erase(0, i + 1);
        continue;
      }
      // Esc followed by anything else: the Esc key, then that key on its own.
      Emit("\x1b");
      pending_.erase(0, 1);
      continue;
    }
    if (lead == 0x7f) {  // the Backspace key of most terminals
      Emit("\b");
      pending_.erase(0, 1);
      continue;
    }
    if (lead < 0x80) {
      Emit(std::string(1, static_cast<char>(lead)));
      pending_.erase(0, 1);
      continue;
    }
    if (lead < 0xC0) {  // a stray continuation byte
      pending_.erase(0, 1);
      continue;
    }
    const size_t length = Utf8Length(lead);
    if (pending_.size() < length) return;
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (pending_[i] & 0x3F);
    if (const auto byte = Cp437ForUnicode(code)) Emit(std::string(1, static_cast<char>(*byte)));
    pending_.erase(0, length);
  }
}

}  // namespace cw
