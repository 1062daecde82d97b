/*
 * Starts the console's sound, sleeps for the tone's length and stops it; without sound only the
 * sleep remains.
 */
#include "platform/posix/posix_speaker.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/posix_console.h"

namespace cw {

void PosixSpeaker::Tone(double hz, double seconds) {
  const bool sound = console_.CanSound();
  // 440 Hz gives 2711, the fraction dropped.
  if (sound && hz > 0) ::ioctl(STDOUT_FILENO, KIOCSOUND, static_cast<int>(1193180.0 / hz));
  clock_.Sleep(seconds);
  if (sound) ::ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

}  // namespace cw
