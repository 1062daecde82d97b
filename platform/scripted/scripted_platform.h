// The scripted seams of one program run, made together on one time line, with what tests set
// and look at in one place: a clock that moves only when the program waits or the test says
// so, keys and caller bytes queued for chosen moments, modem lines the test sets, every byte
// sent to the caller and every change of its lines recorded, tones, reports and a file tree
// in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scripted/memory_file_system.h"
#include "platform/scripted/scripted_seams.h"

namespace cw {

class ScriptedPlatform {
 public:
  ScriptedPlatform();
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

  // --- The seams ---
  Clock& clock() { return clock_; }
  Console& console() { return console_; }
  Speaker& speaker() { return speaker_; }
  CallerLine& line() { return line_; }
  FileSystem& files() { return files_; }
  Reporter& reporter() { return reporter_; }

  // --- The clock: seconds on the script's time line, 0 being the time set last ---
  void SetTime(const LocalTime& t);
  void Advance(double seconds) { time_.now += seconds; }
  double Elapsed() const { return time_.now; }  // seconds since SetTime
  LocalTime Now() { return clock_.Now(); }
  // From `after` seconds on, the local zone's offset from UTC changes by `seconds`, as at a
  // change to or from daylight saving time: the wall clock jumps, the time that passes does
  // not. SetTime forgets the changes.
  void ChangeZoneOffset(int seconds, double after = -1) {
    time_.zoneChanges.push_back({time_.When(after), seconds});
  }

  // --- Local keys ---
  void QueueKey(std::string key, double after = -1) { console_.QueueKey(std::move(key), after); }
  void QueueKeys(std::string_view text, double after = -1) { console_.QueueKeys(text, after); }
  void SetHasKeyboard(bool has) { console_.SetHasKeyboard(has); }
  Screen& screen() { return console_.screen(); }

  // --- The caller (see ScriptedLine) ---
  void QueueLineBytes(std::string_view bytes, double after = -1) { line_.QueueBytes(bytes, after); }
  void HangUp(double at = -1) { line_.HangUp(at); }
  void HangUpAfterSending(size_t bytes) { line_.HangUpAfterSending(bytes); }
  void SetModemLines(bool carrier, bool clearToSend, double at = -1) {
    line_.SetModemLines(carrier, clearToSend, at);
  }
  const std::string& sent() const { return line_.sent(); }
  void ClearSent() { line_.ClearSent(); }
  bool lineOpen() const { return line_.lineOpen(); }
  int openedPort() const { return line_.openedPort(); }
  int64_t openedSpeed() const { return line_.openedSpeed(); }
  void FailOpenLine(int number) { line_.FailOpen(number); }
  void FailNextLineWrite(int number) { line_.FailNextWrite(number); }
  void SetTerminalType(std::string type) { line_.SetTerminalType(std::move(type)); }
  void SetModemControl(ModemControl lines) { line_.SetModemControl(lines); }
  ModemControl modemControl() const { return line_.modemControl(); }
  const std::vector<std::string>& portLog() const { return line_.portLog(); }

  // --- Speaker, pauses, waits, reports ---
  const std::vector<ScriptedSpeaker::ToneEvent>& tones() const { return speaker_.tones(); }
  const std::vector<double>& sleeps() const { return clock_.sleeps(); }
  int waitCount() const { return clock_.waitCount(); }
  const std::vector<std::string>& reports() const { return reporter_.reports(); }

  MemoryFileSystem& memory() { return files_; }

 private:
  ScriptTime time_;
  ScriptedConsole console_{time_};
  ScriptedSpeaker speaker_{time_};
  ScriptedLine line_{time_};
  ScriptedClock clock_{time_, console_, line_};
  MemoryFileSystem files_;
  ScriptedReporter reporter_;
};

}  // namespace cw
