/*
 * Plays a test's script of keys, caller bytes, hang-ups and modem line changes against one shared
 * time line, and records what the program does in return. Queued events carry the moment they come
 * due, and the console and the line compare it with the current time whenever they are asked. The
 * clock's Wait asks both for their next event and moves the time straight to it or to the timeout,
 * so no real time passes. Tones move the same time line, so they can bring queued events due.
 */
#include "platform/scripted/scripted_seams.h"

#include <algorithm>

#include "platform/report_text.h"
#include "platform/runtime_error.h"

namespace cw {

namespace {

// The earlier of two moments that may be missing.
std::optional<double> Earlier(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

// --- Console ---

void ScriptedConsole::QueueKey(std::string key, double after) {
  // Keys stay in the order queued, not sorted by moment, and only the front one is looked at: a
  // key for second 5 holds back one queued after it for second 2.
  keys_.push_back({time_.When(after), std::move(key)});
}

void ScriptedConsole::QueueKeys(std::string_view text, double after) {
  for (char c : text) QueueKey(std::string(1, c), after);
}

std::string ScriptedConsole::ReadKey() {
  if (!KeyReady()) return "";
  std::string key = std::move(keys_.front().key);
  keys_.pop_front();
  return key;
}

// Gives nullopt for a key that has already come as well as for an empty queue, so Wait must check
// KeyReady first.
std::optional<double> ScriptedConsole::NextKey() const {
  if (keys_.empty() || keys_.front().at <= time_.now) return std::nullopt;
  return keys_.front().at;
}

// --- Speaker ---

void ScriptedSpeaker::Tone(double hz, double seconds) {
  tones_.push_back({hz, seconds});
  time_.now += seconds;
}

// --- The caller's line ---

void ScriptedLine::QueueBytes(std::string_view bytes, double after) {
  for (char c : bytes) bytes_.push_back({time_.When(after), c});
}

void ScriptedLine::HangUp(double at) {
  hangUpAt_ = time_.When(at);
}

void ScriptedLine::HangUpAfterSending(size_t bytes) {
  hangUpAfter_ = static_cast<long>(bytes);
}

void ScriptedLine::SetModemLines(bool carrier, bool clearToSend, double at) {
  status_.push_back({time_.When(at), carrier, clearToSend});
  // StatusNow takes the last change that is due, so the list must be in time order. The sort is
  // stable so that of two changes for the same moment the one set later wins.
  std::stable_sort(status_.begin(), status_.end(),
                   [](const StatusChange& a, const StatusChange& b) { return a.at < b.at; });
}

// Null means no change is due yet, which Carrier and ClearToSend read as the line being up.
const ScriptedLine::StatusChange* ScriptedLine::StatusNow() const {
  const StatusChange* now = nullptr;
  for (const StatusChange& change : status_) {
    if (change.at <= time_.now) now = &change;
  }
  return now;
}

std::string ScriptedLine::DeviceName(int comPort) {
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

void ScriptedLine::Open(int comPort, int64_t speed) {
  portLog_.push_back("open COM" + std::to_string(comPort) + " " + std::to_string(speed));
  // A failure set by the test comes before the port check and is cleared before the throw, so it
  // hits one Open only. The attempt is in the log either way.
  if (openFailure_ != 0) {
    const int number = openFailure_;
    openFailure_ = 0;
    throw RuntimeError(number, DeviceName(comPort));
  }
  if (comPort < 1 || comPort > 4)
    throw RuntimeError(kDeviceUnavailable, "COM" + std::to_string(comPort));
  open_ = true;
  openedPort_ = comPort;
  openedSpeed_ = speed;
}

// openedPort_ stays set, so the modem lines can still be read after a close.
void ScriptedLine::Close() {
  if (open_) portLog_.push_back("close");
  open_ = false;
}

// A hang-up cuts off bytes that were queued and due but not yet read.
bool ScriptedLine::InputReady() const {
  return open_ && !HungUp() && !bytes_.empty() && bytes_.front().at <= time_.now;
}

bool ScriptedLine::ByteWaiting() {
  return InputReady();
}

uint8_t ScriptedLine::ReadByte() {
  if (!InputReady()) throw ScriptExhausted("ReadByte with no byte waiting");
  const auto byte = static_cast<uint8_t>(bytes_.front().byte);
  bytes_.pop_front();
  return byte;
}

void ScriptedLine::Write(std::string_view bytes) {
  if (!open_) throw ScriptExhausted("a write to the caller's line while it is closed");
  if (writeFailure_ != 0) {
    const int number = writeFailure_;
    writeFailure_ = 0;
    throw RuntimeError(number, DeviceName(openedPort_));
  }
  if (HungUp()) return;  // the caller is gone: what is sent is lost
  // With 5 bytes left, a write of 3 leaves 2; a following write of 4 sends its first 2, drops the
  // rest and hangs up at the current moment. A write that exactly reaches the limit hangs up too,
  // and -1 turns the count off.
  if (hangUpAfter_ >= 0 && bytes.size() >= static_cast<size_t>(hangUpAfter_)) {
    sent_ += bytes.substr(0, static_cast<size_t>(hangUpAfter_));
    hangUpAfter_ = -1;
    hangUpAt_ = time_.now;
    return;
  }
  if (hangUpAfter_ >= 0) hangUpAfter_ -= static_cast<long>(bytes.size());
  sent_ += bytes;
}

// Before the line is opened no modem line is there at all.
bool ScriptedLine::Carrier() {
  if (openedPort_ == 0 || HungUp()) return false;
  const StatusChange* now = StatusNow();
  return now == nullptr || now->carrier;
}

bool ScriptedLine::ClearToSend() {
  if (openedPort_ == 0) return false;
  const StatusChange* now = StatusNow();
  return now == nullptr || now->clearToSend;
}

ModemControl ScriptedLine::ReadModemControl() {
  if (openedPort_ == 0) return {};
  portLog_.push_back("read control");
  return control_;
}

void ScriptedLine::WriteModemControl(ModemControl lines) {
  std::string entry = "write control";
  if (lines.terminalReady) entry += " DTR";
  if (lines.requestToSend) entry += " RTS";
  portLog_.push_back(entry);
  // Before the first successful Open the write is logged but changes nothing.
  if (openedPort_ != 0) control_ = lines;
}

std::optional<double> ScriptedLine::NextInput() const {
  if (!open_) return std::nullopt;
  std::optional<double> next;
  if (!bytes_.empty() && bytes_.front().at > time_.now) next = bytes_.front().at;
  if (hangUpAt_ > time_.now) next = Earlier(next, hangUpAt_);
  return next;
}

std::optional<double> ScriptedLine::NextModemChange() const {
  std::optional<double> next;
  for (const StatusChange& change : status_) {
    if (change.at > time_.now) next = Earlier(next, change.at);
  }
  if (hangUpAt_ > time_.now) next = Earlier(next, hangUpAt_);
  return next;
}

// --- Clock ---

LocalTime ScriptedClock::Now() {
  const int offset = time_.UtcOffset();
  LocalTime t = LocalTimeFromSeconds(time_.base + time_.now + offset);
  t.utcOffset = offset;
  return t;
}

Wake ScriptedClock::Wait(unsigned events, std::optional<double> timeout) {
  // Waiting for no event is a plain pause: it is recorded in sleeps_, not counted in waits_, and
  // passes over whatever comes due meanwhile.
  if (events == 0) {
    const double seconds = timeout.value_or(0);
    sleeps_.push_back(seconds);
    time_.now += seconds;
    return Wake::kTimeout;
  }
  // Modem changes are waited for alone: key and input bits given with them are ignored, and a
  // missing timeout counts as 0. A change exactly at the limit reports a timeout, unlike keys and
  // input below.
  if (events & kForModemChange) {
    const std::optional<double> next = line_.NextModemChange();
    const double limit = time_.now + std::max(0.0, timeout.value_or(0));
    time_.now = next && *next < limit ? *next : limit;
    return next && *next < limit ? Wake::kModemChange : Wake::kTimeout;
  }
  const bool keys = events & kForKey;
  const bool input = events & kForLineInput;
  // The order decides between events due together: a key comes first, then a hang-up, then a
  // caller byte.
  auto ready = [&]() -> std::optional<Wake> {
    if (keys && console_.KeyReady()) return Wake::kKey;
    if (input && line_.lineOpen() && line_.HungUp()) return Wake::kLineHangUp;
    if (input && line_.InputReady()) return Wake::kLineInput;
    return std::nullopt;
  };
  // Counted before the check, so a wait that ends at once counts too.
  ++waits_;
  if (auto wake = ready()) return *wake;
  std::optional<double> next;
  if (keys) next = console_.NextKey();
  if (input) next = Earlier(next, line_.NextInput());
  const std::optional<double> limit =
      timeout ? std::optional<double>(time_.now + std::max(0.0, *timeout)) : std::nullopt;
  if (!next && !limit) throw ScriptExhausted("a wait for input with nothing scheduled to end it");
  // An event exactly at the limit still counts as come. Asking ready() again after the jump names
  // it, by the same order when several fall on that moment.
  if (next && (!limit || *next <= *limit)) {
    time_.now = *next;
    return ready().value_or(Wake::kTimeout);
  }
  time_.now = *limit;
  return Wake::kTimeout;
}

// --- Reporter ---

void ScriptedReporter::Report(std::string_view text) {
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    // On the last line `end` is npos, and substr cuts the huge length to what remains. Text ending
    // in a newline gives one more, empty piece: "a\n" is split into "a" and "".
    reports_.push_back(EscapeForReport(text.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace cw
