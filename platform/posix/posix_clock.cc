#include "platform/posix/posix_clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/basic_text.h"
#include "platform/posix/posix_caller_line.h"
#include "platform/posix/posix_console.h"

namespace cw {

namespace {

double MonotonicSeconds() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int TimeoutMillis(std::optional<double> timeout) {
  if (!timeout) return -1;
  if (*timeout <= 0) return 0;
  const double ms = -FloorValue(-*timeout * 1000.0);  // rounded up: never wake early
  return ms > 86400000.0 ? 86400000 : static_cast<int>(ms);
}

}  // namespace

LocalTime PosixClock::Now() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The door asks for the time at every piece of text it sends; the local time of a second
  // is worked out once.
  if (now.tv_sec != nowSecond_) {
    if (!zoneLoaded_) {
      zone_.Load();
      zoneLoaded_ = true;
    }
    tm local;
    zone_.ToLocal(now.tv_sec, local);
    nowLocal_.year = local.tm_year + 1900;
    nowLocal_.month = local.tm_mon + 1;
    nowLocal_.day = local.tm_mday;
    nowLocal_.hour = local.tm_hour;
    nowLocal_.minute = local.tm_min;
    nowLocal_.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    nowLocal_.utcOffset = static_cast<int>(local.tm_gmtoff);
    nowSecond_ = now.tv_sec;
  }
  LocalTime t = nowLocal_;
  t.microsecond = static_cast<int>(now.tv_nsec / 1000);
  return t;
}

Wake PosixClock::Wait(unsigned events, std::optional<double> timeout) {
  if (line_ != nullptr) line_->Flush();
  if (console_ != nullptr) console_->Render();
  if (events & kForModemChange) {
    if (line_ != nullptr && line_->isOpen()) {
      line_->WaitModemChange(timeout.value_or(0));
      return Wake::kModemChange;
    }
    events &= ~static_cast<unsigned>(kForModemChange);
  }
  if (events == 0) {
    if (timeout) Pause(*timeout);
    return Wake::kTimeout;
  }
  return WaitForInput(events, timeout);
}

void PosixClock::Pause(double seconds) {
  if (!(seconds > 0)) return;
  // A pause is a second or two: a watcher who attaches or types meanwhile is served at the
  // next wait. Sleeping (rather than polling against the clock) also keeps a pause its real
  // length when the clock is frozen or faked.
  const double whole = FloorValue(seconds);
  timespec left{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

Wake PosixClock::WaitForInput(unsigned events, std::optional<double> timeout) {
  const bool keys = (events & kForKey) && console_ != nullptr;
  const bool line = (events & kForLineInput) && line_ != nullptr && line_->isOpen();
  if (keys) console_->keyboardFd();  // the keyboard raw from the first wait on
  if (keys && console_->KeyWaiting()) return Wake::kKey;
  if (line && line_->Buffered()) return Wake::kLineInput;
  const double start = MonotonicSeconds();
  for (;;) {
    if (line && line_->hungUp()) return Wake::kLineHangUp;
    std::vector<pollfd> fds;
    int keyboardIndex = -1, lineIndex = -1;
    if (keys && console_->keyboardFd() >= 0) {
      keyboardIndex = static_cast<int>(fds.size());
      fds.push_back({console_->keyboardFd(), POLLIN, 0});
    }
    if (line && line_->inputFd() >= 0) {
      lineIndex = static_cast<int>(fds.size());
      fds.push_back({line_->inputFd(), POLLIN | POLLRDHUP, 0});
    }
    // The watchers wait in the same poll: their keys are the local keyboard's.
    const size_t watchFirst = fds.size();
    if (console_ != nullptr) console_->AddWatchFds(fds);
    std::optional<double> left = timeout;
    if (timeout) left = *timeout - (MonotonicSeconds() - start);
    const int ready = ::poll(fds.data(), fds.size(), TimeoutMillis(left));
    if (ready < 0) {
      if (errno == EINTR) {
        if (console_ != nullptr) console_->Render();  // a resize: draw again, then go on
        continue;
      }
      return Wake::kTimeout;
    }
    if (ready == 0) return Wake::kTimeout;
    if (console_ != nullptr) console_->WatchReady(fds, watchFirst);
    if (keyboardIndex >= 0 && fds[keyboardIndex].revents) console_->PumpKeyboard();
    if (keys && console_->KeyWaiting()) return Wake::kKey;
    if (lineIndex >= 0 && fds[lineIndex].revents) {
      if (fds[lineIndex].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        line_->MarkHungUp();
        return Wake::kLineHangUp;
      }
      // Input and no hang-up: as good as a look at the carrier. (Input and the other end
      // closed: the input is read, and the next look at the carrier sees the hang-up.)
      if (!(fds[lineIndex].revents & POLLRDHUP)) line_->NoteLineUp();
      return Wake::kLineInput;
    }
  }
}

}  // namespace cw
