// Turns the bytes a terminal sends for keys into PC key texts: a character, or byte 0 and
// the scan code for a key without one (Up 72, Down 80, Left 75, Right 77, Home 71, End 79,
// Page Up 73, Page Down 81, Insert 82, Delete 83, F1-F10 59-68). UTF-8 letters become their
// code page 437 bytes; a lone Esc is byte 27.
#pragma once

#include <string>
#include <vector>

namespace cw {

class KeyDecoder {
 public:
  void Feed(char byte);
  // The next decoded key, or "" when none is complete.
  std::string TakeKey();
  bool HasKey() const { return taken_ < keys_.size(); }
  // Whether bytes wait that may still become one key (an Esc, the start of a sequence).
  bool Partial() const { return !pending_.empty(); }
  // No more bytes came in time: what is pending stands for itself (a lone Esc is Esc).
  void Flush();

 private:
  void Decode();
  void Emit(std::string key) { keys_.push_back(std::move(key)); }
  void EmitScan(int scan);

  std::string pending_;
  // The keys decoded, from keys_[taken_] on; a vector rather than a deque, which would take
  // memory before the first key.
  std::vector<std::string> keys_;
  size_t taken_ = 0;
};

}  // namespace cw
