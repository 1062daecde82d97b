// The console seam: the local PC text screen the system operator watches and the local
// keyboard.
#pragma once

#include <string>

#include "platform/screen.h"

namespace cw {

class Console {
 public:
  virtual ~Console() = default;

  // The local screen. Drawn on the operator's terminal, when there is one, whenever the
  // program waits.
  Screen& screen() { return screen_; }
  // Whether the local screen is drawn on a terminal at all.
  virtual bool Shown() = 0;
  // Whether there is a local keyboard.
  virtual bool HasKeyboard() = 0;
  // One waiting key without waiting: "" when none, one character, or byte 0 followed by the
  // PC scan code for a key without a character.
  virtual std::string ReadKey() = 0;
  // Lets the system operator watch this screen and type on it from elsewhere (cwhost watch),
  // as node `node` of the board whose host directory is `hostDir` (a path on this machine).
  // The door offers it once it holds its node. Where there is no such way, nothing happens.
  virtual void OfferWatch(const std::string& /*hostDir*/, int /*node*/) {}

 protected:
  Screen screen_;
};

}  // namespace cw
