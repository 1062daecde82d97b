// The PC speaker on Linux: the console's tone call (KIOCSOUND) on a virtual console that
// allows it; silent elsewhere. Either way a tone takes its time.
#pragma once

#include "platform/clock.h"
#include "platform/speaker.h"

namespace cw {

class PosixConsole;

class PosixSpeaker : public Speaker {
 public:
  PosixSpeaker(PosixConsole& console, Clock& clock) : console_(console), clock_(clock) {}
  void Tone(double hz, double seconds) override;

 private:
  PosixConsole& console_;
  Clock& clock_;
};

}  // namespace cw
