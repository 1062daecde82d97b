#include "platform/posix/local_zone.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/clock.h"

namespace cw {

namespace {

// Larger than any zone file of the time zone database (the largest are about 4 kB).
constexpr size_t kMostZoneBytes = 65536;
constexpr size_t kReadBytes = 4096;

constexpr size_t kHeaderBytes = 44;

uint32_t Be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

int64_t Be64(const unsigned char* p) {
  return static_cast<int64_t>(uint64_t{Be32(p)} << 32 | Be32(p + 4));
}

struct Counts {
  uint32_t isUt, isStd, leaps, times, types, chars;
};

Counts CountsAt(const unsigned char* header) {
  const unsigned char* c = header + 20;
  return {Be32(c), Be32(c + 4), Be32(c + 8), Be32(c + 12), Be32(c + 16), Be32(c + 20)};
}

size_t DataBytes(const Counts& n, size_t timeBytes) {
  return size_t{n.times} * timeBytes + n.times + size_t{n.types} * 6 + n.chars +
         size_t{n.leaps} * (timeBytes + 4) + n.isStd + n.isUt;
}

bool IsAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a closing rule (a POSIX TZ value) names one fixed offset and no daylight saving
// time: a name ("UTC", "<+03>") and an offset, nothing after them. An empty rule counts too:
// the last type then holds on, as the C library takes it.
bool FixedRule(std::string_view rule) {
  if (rule.empty()) return true;
  size_t at = 0;
  if (rule[0] == '<') {
    at = rule.find('>');
    if (at == std::string_view::npos) return false;
    ++at;
  } else {
    while (at < rule.size() && IsAlpha(rule[at])) ++at;
    if (at < 3) return false;
  }
  if (at < rule.size() && (rule[at] == '+' || rule[at] == '-')) ++at;
  const size_t digits = at;
  while (at < rule.size() && (IsDigit(rule[at]) || rule[at] == ':')) ++at;
  return at > digits && at == rule.size();
}

// The calendar date and time of `seconds` since 1970-01-01 00:00 (proleptic Gregorian), with
// the day of the week and of the year, as a struct tm holds them.
tm CivilTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  tm civil{};
  civil.tm_hour = static_cast<int>(rest / 3600);
  civil.tm_min = static_cast<int>(rest / 60 % 60);
  civil.tm_sec = static_cast<int>(rest % 60);
  civil.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const CivilDate date = CivilDateOfDay(days);
  civil.tm_year = static_cast<int>(date.year - 1900);
  civil.tm_mon = date.month - 1;
  civil.tm_mday = date.day;
  LocalTime newYear;
  newYear.year = static_cast<int>(date.year);
  newYear.month = 1;
  newYear.day = 1;
  civil.tm_yday = static_cast<int>(days - DayNumber(newYear));
  return civil;
}

}  // namespace

void LocalZone::Load() {
  loaded_ = false;
  if (std::getenv("TZ") != nullptr) return;
  const int fd = ::open("/etc/localtime", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  // A zone file says its own length: the read that brings all of it is the last. A zone's
  // file fits the first buffer, on the stack; only a larger one takes the heap's.
  char first[kReadBytes];
  char* buffer = first;
  std::unique_ptr<char[]> larger;
  size_t capacity = sizeof first, size = 0;
  while (size < kMostZoneBytes) {
    if (size == capacity) {
      std::unique_ptr<char[]> grown(new char[capacity * 2]);
      std::memcpy(grown.get(), buffer, size);
      larger = std::move(grown);
      buffer = larger.get();
      capacity *= 2;
    }
    const ssize_t n = ::read(fd, buffer + size, capacity - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
    if (Parse(std::string_view(buffer, size))) break;
  }
  ::close(fd);
}

bool LocalZone::Parse(std::string_view bytes) {
  loaded_ = false;
  transitions_.clear();
  typeOf_.clear();
  types_.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < kHeaderBytes || bytes.substr(0, 4) != "TZif") return false;
  Counts n = CountsAt(p);
  size_t timeBytes = 4;
  size_t at = kHeaderBytes;
  if (p[4] >= '2') {
    // Version 2 on: the second header and its data, with 64-bit times, replace the first.
    at += DataBytes(n, 4);
    if (at + kHeaderBytes > size || bytes.substr(at, 4) != "TZif") return false;
    n = CountsAt(p + at);
    at += kHeaderBytes;
    timeBytes = 8;
  }
  // Leap seconds, or a count no file has, are the C library's to read.
  if (n.leaps != 0 || n.types == 0 || n.types > 256 || n.times > kMostZoneBytes) return false;
  if (at + DataBytes(n, timeBytes) > size) return false;
  const unsigned char* times = p + at;
  const unsigned char* indices = times + size_t{n.times} * timeBytes;
  const unsigned char* records = indices + n.times;
  for (uint32_t i = 0; i < n.times; ++i) {
    const unsigned char* t = times + size_t{i} * timeBytes;
    const int64_t when = timeBytes == 8 ? Be64(t) : static_cast<int32_t>(Be32(t));
    if (!transitions_.empty() && when <= transitions_.back()) return false;
    if (indices[i] >= n.types) return false;
    transitions_.push_back(when);
    typeOf_.push_back(indices[i]);
  }
  for (uint32_t i = 0; i < n.types; ++i) {
    const unsigned char* r = records + size_t{i} * 6;
    types_.push_back({static_cast<int32_t>(Be32(r)), r[4] != 0});
  }
  // The closing rule, for times past the last transition: "\n<rule>\n" after the data.
  fixedAfterTable_ = true;
  if (timeBytes == 8) {
    const size_t ruleStart = at + DataBytes(n, timeBytes);
    if (ruleStart >= size || bytes[ruleStart] != '\n') return false;
    const size_t ruleEnd = bytes.find('\n', ruleStart + 1);
    if (ruleEnd == std::string_view::npos) return false;
    fixedAfterTable_ = FixedRule(bytes.substr(ruleStart + 1, ruleEnd - ruleStart - 1));
  }
  loaded_ = true;
  return true;
}

bool LocalZone::OffsetAt(time_t t, int32_t& offset, bool& dst) const {
  if (!loaded_) return false;
  size_t type = 0;
  if (transitions_.empty() || t < transitions_.front()) {
    // Before every transition: the first type that is not daylight saving time, as the C
    // library takes it. With no transitions at all the closing rule must agree.
    if (transitions_.empty() && !fixedAfterTable_) return false;
    while (type < types_.size() && types_[type].dst) ++type;
    if (type == types_.size()) type = 0;
  } else if (t >= transitions_.back()) {
    if (!fixedAfterTable_) return false;
    type = typeOf_.back();
  } else {
    const auto next = std::upper_bound(transitions_.begin(), transitions_.end(), int64_t{t});
    type = typeOf_[static_cast<size_t>(next - transitions_.begin()) - 1];
  }
  offset = types_[type].offset;
  dst = types_[type].dst;
  return true;
}

bool LocalZone::ToLocal(time_t t, tm& local) const {
  int32_t offset = 0;
  bool dst = false;
  if (!OffsetAt(t, offset, dst)) {
    ::localtime_r(&t, &local);
    return false;
  }
  // The C library's gmtime_r would read the zone itself the first time it runs.
  local = CivilTime(static_cast<int64_t>(t) + offset);
  local.tm_isdst = dst ? 1 : 0;
  local.tm_gmtoff = offset;
  return true;
}

}  // namespace cw
