// The platform seams for tests, each with its fake, on one time line that moves only when the
// program waits or the test says so: the clock, the console (keys queued for chosen moments,
// the screen model), the speaker (tones recorded), the caller's line (bytes queued, modem
// lines the test sets, every byte sent and every change of the lines recorded) and the
// reporter. A wait with nothing scheduled to end it throws ScriptExhausted instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/reporter.h"
#include "platform/speaker.h"

namespace cw {

struct ScriptExhausted : std::logic_error {
  using std::logic_error::logic_error;
};

// The script's time line: seconds since the time set last.
struct ScriptTime {
  double base = 0;  // seconds of the time set, since 1970
  double now = 0;
  // Changes of the local zone's offset from UTC (daylight saving time), each from its
  // moment on: the wall clock jumps by them, the time line does not.
  struct ZoneChange {
    double at;
    int seconds;
  };
  std::vector<ZoneChange> zoneChanges;
  int UtcOffset() const {
    int offset = 0;
    for (const ZoneChange& c : zoneChanges)
      if (c.at <= now) offset += c.seconds;
    return offset;
  }
  // A moment given as "from `after` seconds on" (default: now).
  double When(double after) const { return after < 0 ? now : after; }
};

class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(ScriptTime& time) : time_(time) {}
  // Each a key text as ReadKey returns it, available from `after` seconds on.
  void QueueKey(std::string key, double after = -1);
  void QueueKeys(std::string_view text, double after = -1);  // one key per byte
  void SetHasKeyboard(bool has) { hasKeyboard_ = has; }

  bool Shown() override { return false; }
  bool HasKeyboard() override { return hasKeyboard_; }
  std::string ReadKey() override;
  void OfferWatch(const std::string& hostDir, int node) override {
    watchOffer_ = hostDir + " node " + std::to_string(node);
  }
  // What the program offered to be watched as: "<host dir> node <n>", or "".
  const std::string& watchOffer() const { return watchOffer_; }

  bool KeyReady() const { return !keys_.empty() && keys_.front().at <= time_.now; }
  // When the next key comes, if it has not come yet.
  std::optional<double> NextKey() const;

 private:
  struct Timed {
    double at;
    std::string key;
  };
  ScriptTime& time_;
  bool hasKeyboard_ = true;
  std::deque<Timed> keys_;
  std::string watchOffer_;
};

class ScriptedSpeaker : public Speaker {
 public:
  explicit ScriptedSpeaker(ScriptTime& time) : time_(time) {}
  struct ToneEvent {
    double hz;
    double seconds;
  };
  void Tone(double hz, double seconds) override;
  const std::vector<ToneEvent>& tones() const { return tones_; }

 private:
  ScriptTime& time_;
  std::vector<ToneEvent> tones_;
};

class ScriptedLine : public CallerLine {
 public:
  explicit ScriptedLine(ScriptTime& time) : time_(time) {}

  void QueueBytes(std::string_view bytes, double after = -1);
  // Carrier drops at that moment (default now): input ends, output is lost.
  void HangUp(double at = -1);
  // The carrier drops once this many more bytes have been sent to the caller.
  void HangUpAfterSending(size_t bytes);
  // The modem status lines from a moment on (carrier and clear to send both up before).
  void SetModemLines(bool carrier, bool clearToSend, double at = -1);
  // Everything sent to the caller, in order.
  const std::string& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  bool lineOpen() const { return open_; }
  int openedPort() const { return openedPort_; }
  int64_t openedSpeed() const { return openedSpeed_; }
  // Fails the next Open with this error number; the next Write likewise.
  void FailOpen(int number) { openFailure_ = number; }
  void FailNextWrite(int number) { writeFailure_ = number; }
  // The terminal type the line tells (none unless set).
  void SetTerminalType(std::string type) { terminalType_ = std::move(type); }
  // The modem control lines before the program touches them.
  void SetModemControl(ModemControl lines) { control_ = lines; }
  ModemControl modemControl() const { return control_; }
  // One entry per event at the port: "open COM1 2400", "close", "read control" (the modem
  // control lines read), "write control DTR RTS". Looks at the status lines are not logged:
  // every carrier check makes one.
  const std::vector<std::string>& portLog() const { return portLog_; }

  std::string DeviceName(int comPort) override;
  void Open(int comPort, int64_t speed) override;
  void Close() override;
  bool ByteWaiting() override;
  uint8_t ReadByte() override;
  void Write(std::string_view bytes) override;
  std::string TerminalType() override { return terminalType_; }
  bool Carrier() override;
  bool ClearToSend() override;
  ModemControl ReadModemControl() override;
  void WriteModemControl(ModemControl lines) override;

  // For the clock: whether a caller byte or a hang-up is there, and when the next comes.
  bool HungUp() const { return hangUpAt_ >= 0 && time_.now >= hangUpAt_; }
  bool InputReady() const;
  std::optional<double> NextInput() const;
  std::optional<double> NextModemChange() const;

 private:
  struct Timed {
    double at;
    char byte;
  };
  struct StatusChange {
    double at;
    bool carrier;
    bool clearToSend;
  };
  const StatusChange* StatusNow() const;

  ScriptTime& time_;
  std::deque<Timed> bytes_;
  std::vector<StatusChange> status_;
  double hangUpAt_ = -1;
  std::string terminalType_;
  long hangUpAfter_ = -1;
  std::string sent_;
  bool open_ = false;
  int openedPort_ = 0;
  int64_t openedSpeed_ = 0;
  int openFailure_ = 0;
  int writeFailure_ = 0;
  ModemControl control_{true, true};  // DTR and RTS, as a serial driver leaves them
  std::vector<std::string> portLog_;
};

class ScriptedClock : public Clock {
 public:
  ScriptedClock(ScriptTime& time, ScriptedConsole& console, ScriptedLine& line)
      : time_(time), console_(console), line_(line) {}

  LocalTime Now() override;
  Wake Wait(unsigned events, std::optional<double> timeout) override;

  const std::vector<double>& sleeps() const { return sleeps_; }
  // How many times the program blocked waiting for a key or the caller.
  int waitCount() const { return waits_; }

 private:
  ScriptTime& time_;
  ScriptedConsole& console_;
  ScriptedLine& line_;
  std::vector<double> sleeps_;
  int waits_ = 0;
};

class ScriptedReporter : public Reporter {
 public:
  // Every line reported, escaped as the real reporter writes it.
  void Report(std::string_view text) override;
  const std::vector<std::string>& reports() const { return reports_; }

 private:
  std::vector<std::string> reports_;
};

}  // namespace cw
