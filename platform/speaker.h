// The speaker seam: the PC speaker's tones, which only the installer's notices sound.
#pragma once

namespace cw {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of `hz` for `seconds`; silent where no speaker can sound one, but it always takes
  // its time.
  virtual void Tone(double hz, double seconds) = 0;
};

}  // namespace cw
