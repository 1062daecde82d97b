/*
 * Checks LocalZone, which converts times with a parsed zone file, against the C library's
 * localtime_r. ToLocal returns true when the table gave the answer and false when the C library
 * did, and it fills the tm either way. The library reads the process-wide TZ variable, so the
 * tests set TZ and call tzset before relying on it, and the fixture puts the old value back.
 */
#include "platform/posix/local_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace cw {
namespace {

constexpr char kZoneInfo[] = "/usr/share/zoneinfo/";

std::string ZoneBytes(const std::string& zone) {
  return test::ReadHostFile(kZoneInfo + zone);
}

// The C library's local time of `t` in `zone`.
tm LibraryLocal(const std::string& zone, time_t t) {
  ::setenv("TZ", (":" + std::string(kZoneInfo) + zone).c_str(), 1);
  ::tzset();
  // localtime_r need not reread TZ itself, so the tzset above has to come first.
  tm local{};
  ::localtime_r(&t, &local);
  return local;
}

class LocalZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied, because a later setenv may invalidate the pointer getenv returned.
    if (hadTz_) savedTz_ = tz;
    // TearDown runs even after a skip here, so TZ is saved before this check.
    if (test::ReadHostFile(kZoneInfo + std::string("Europe/Berlin")).empty()) {
      GTEST_SKIP() << "no time zone database in " << kZoneInfo;
    }
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", savedTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  bool hadTz_ = false;
  std::string savedTz_;
};

TEST_F(LocalZoneTest, TheTableGivesTheCLibrarysLocalTimeAroundEveryTransitionAndBetween) {
  // Zones with daylight saving time either side of the equator, half-hour and 45-minute
  // offsets, a negative daylight saving time (Dublin) and a zone that changed offsets often.
  for (const std::string zone :
       {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
        "Pacific/Chatham", "America/St_Johns", "Europe/Dublin", "Africa/Casablanca",
        "America/Sao_Paulo", "Asia/Tehran"}) {
    SCOPED_TRACE(zone);
    const std::string bytes = ZoneBytes(zone);
    ASSERT_FALSE(bytes.empty());
    LocalZone table;
    ASSERT_TRUE(table.Parse(bytes));
    std::vector<time_t> times;
    // From 1900 up to 2037. The odd 3607 seconds shift the time of day at each step, and 37 days
    // shift the weekday.
    for (time_t t = -2208988800; t < 2114380800; t += 86400 * 37 + 3607) times.push_back(t);
    // Either side of each change of offset the C library shows, found by a day's steps.
    for (time_t t = 0; t < 1924992000; t += 86400) {
      if (LibraryLocal(zone, t).tm_gmtoff != LibraryLocal(zone, t + 86400).tm_gmtoff) {
        time_t low = t, high = t + 86400;
        // The offsets at low and high differ throughout. Halving a day takes about 17 rounds and
        // leaves high as the first second of the new offset.
        while (high - low > 1) {
          const time_t mid = low + (high - low) / 2;
          (LibraryLocal(zone, mid).tm_gmtoff == LibraryLocal(zone, low).tm_gmtoff ? low : high) =
              mid;
        }
        times.insert(times.end(), {low - 1, low, high, high + 1});
      }
    }
    for (const time_t t : times) {
      tm ours{};
      const bool fromTable = table.ToLocal(t, ours);
      const tm theirs = LibraryLocal(zone, t);
      // A fallback would compare the library with itself and pass, so the table must have
      // answered.
      ASSERT_TRUE(fromTable || t >= 2114380800) << t;
      ASSERT_EQ(ours.tm_year, theirs.tm_year) << t;
      ASSERT_EQ(ours.tm_yday, theirs.tm_yday) << t;
      ASSERT_EQ(ours.tm_mon, theirs.tm_mon) << t;
      ASSERT_EQ(ours.tm_mday, theirs.tm_mday) << t;
      ASSERT_EQ(ours.tm_hour, theirs.tm_hour) << t;
      ASSERT_EQ(ours.tm_min, theirs.tm_min) << t;
      ASSERT_EQ(ours.tm_sec, theirs.tm_sec) << t;
      ASSERT_EQ(ours.tm_wday, theirs.tm_wday) << t;
      ASSERT_EQ(ours.tm_isdst, theirs.tm_isdst) << t;
    }
  }
}

TEST_F(LocalZoneTest, PastTheTableADaylightSavingRuleIsLeftToTheCLibraryAndAFixedOffsetIsNot) {
  LocalZone berlin;
  ASSERT_TRUE(berlin.Parse(ZoneBytes("Europe/Berlin")));
  LocalZone utc;
  ASSERT_TRUE(utc.Parse(ZoneBytes("UTC")));
  const time_t far = 4102444800 + 86400 * 180;  // mid-2100, past every table
  tm local{};
  EXPECT_TRUE(utc.ToLocal(far, local));
  EXPECT_EQ(local.tm_year, 200);
  ::setenv("TZ", ":/usr/share/zoneinfo/Europe/Berlin", 1);
  ::tzset();
  // The fallback reads TZ, not the parsed bytes, hence the setenv above.
  EXPECT_FALSE(berlin.ToLocal(far, local));
  EXPECT_EQ(local.tm_gmtoff, 7200);  // summer time, from the C library's reading of the rule
}

TEST_F(LocalZoneTest, WhatIsNotAWholeZoneFileIsNotTakenAndTheCLibraryAnswers) {
  const std::string berlin = ZoneBytes("Europe/Berlin");
  // The 43 bytes are one short of a TZif header, and the last cut drops only the final byte. The
  // right/ zones count leap seconds.
  for (const std::string& bytes :
       {std::string(), std::string("TZif"), berlin.substr(0, 43), berlin.substr(0, 300),
        berlin.substr(0, berlin.size() - 1), "XZif" + berlin.substr(4), ZoneBytes("right/UTC")}) {
    LocalZone zone;
    EXPECT_FALSE(zone.Parse(bytes)) << bytes.size();
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    tm local{};
    // 86400 is the start of 2 January 1970 in UTC, so a day of 2 shows that local was filled
    // despite the false.
    EXPECT_FALSE(zone.ToLocal(86400, local));
    EXPECT_EQ(local.tm_mday, 2);
  }
}

TEST_F(LocalZoneTest, ASetTzIsTheCLibrarysToRead) {
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  LocalZone zone;
  zone.Load();
  tm local{};
  // Load leaves the table unused when TZ is set. EST5 is five hours behind UTC, so time 0 is 19:00
  // the day before.
  EXPECT_FALSE(zone.ToLocal(0, local));
  EXPECT_EQ(local.tm_hour, 19);
}

}  // namespace
}  // namespace cw
