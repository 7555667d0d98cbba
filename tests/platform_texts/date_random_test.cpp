/*
 * Checks Date's conversions between SQL text, calendar fields and seconds counted from 1904, 2001
 * and the Unix epoch, and then the ranges and seeding of Random. Expected local times come from a
 * Python child process, which inherits the TZ value that ScopedEnv has set, so both sides convert
 * in the same zone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/random.h"
#include "tests/support/test_support.h"

using platform::Date;

namespace {

// Local times of several moments, one per line, as Python's time module gives them.
std::vector<std::string> PythonLocalTimes(const std::vector<long long>& times) {
  // Gives text such as "0,1700000000,"; Python accepts the trailing comma in a list.
  std::string list;
  for (long long t : times) list += std::to_string(t) + ",";
  std::string cmd = "python3 -c 'import time\nfor t in [" + list +
                    "]: print(time.strftime(\"%Y-%m-%d %H:%M:%S\", time.localtime(t)))'";
  // If the pipe cannot be opened, the result stays empty and the caller's size check reports it.
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::string> out;
  char buf[64];
  while (p && fgets(buf, sizeof buf, p)) {
    std::string line = buf;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    out.push_back(line);
  }
  if (p) pclose(p);
  return out;
}

}  // namespace

TEST(Date, SQLTextsRoundTrip) {
  const char* texts[] = {"2001-01-01 00:00:00", "1904-01-01 00:00:00", "2024-02-29 23:59:59",
                         "1999-12-31 12:30:05", "2100-03-01 00:00:01"};
  for (const char* t : texts) {
    auto d = Date::FromSQL(t);
    ASSERT_TRUE(d) << t;
    EXPECT_EQ(d->SQLDateTime(), t);
    EXPECT_EQ(d->SQLDate(), std::string(t).substr(0, 10));
    EXPECT_EQ(Date::FromTotalSeconds(d->TotalSeconds()).SQLDateTime(), t);
  }
  auto day = Date::FromSQL("2013-07-04");
  ASSERT_TRUE(day);
  EXPECT_EQ(day->SQLDateTime(), "2013-07-04 00:00:00");
  // Packs the fields into one number: 2013 * 10000 + 7 * 100 + 4 = 20130704.
  EXPECT_EQ(day->Year() * 10000 + day->Month() * 100 + day->Day(), 20130704);

  // Parsing is strict: digits must be padded, the day must exist (2013 is no leap year), hour 24
  // and minute 60 are out of range, and a "T" separator, missing seconds, a trailing space or year
  // 0 is refused.
  const char* invalid[] = {"",           "2013-7-04",           "2013-13-01",          "2013-02-29",
                           "2013-02-30", "2013-07-04 24:00:00", "2013-07-04 10:60:00", "2013-07-04T10:00:00",
                           "abcd-ef-gh", "2013-07-04 10:00",    "2013-07-04 10:00:00 ", "0000-01-01"};
  for (const char* t : invalid) EXPECT_FALSE(Date::FromSQL(t)) << t;
}

TEST(Date, Scales) {
  // The platform's own scale starts at 1904; the property-list scale at 2001; both wall-clock.
  EXPECT_EQ(Date::FromSQL("1904-01-01")->TotalSeconds(), 0.0);
  // One day of 86400 seconds plus one second.
  EXPECT_EQ(Date::FromSQL("1904-01-02 00:00:01")->TotalSeconds(), 86401.0);
  EXPECT_EQ(Date::FromSecondsSince2001(0).SQLDateTime(), "2001-01-01 00:00:00");
  EXPECT_EQ(Date::FromSecondsSince2001(86400).SQLDateTime(), "2001-01-02 00:00:00");
  EXPECT_EQ(Date::FromSecondsSince2001(-1).SQLDateTime(), "2000-12-31 23:59:59");
  EXPECT_EQ(Date::FromSQL("2001-01-01")->SecondsSince2001(), 0.0);
  // Wall-clock seconds ignore daylight saving: a summer day is still 86400 seconds after the
  // winter one, counted in days.
  testsupport::ScopedEnv zone("TZ", "Europe/Berlin");
  // January to June 2020 has 31 + 29 + 31 + 30 + 31 + 30 = 182 days. Real elapsed time in Berlin
  // would be 3600 seconds shorter, because the clocks go forward in March.
  double winter = Date::FromSQL("2020-01-01 12:00:00")->SecondsSince2001();
  double summer = Date::FromSQL("2020-07-01 12:00:00")->SecondsSince2001();
  EXPECT_EQ(summer - winter, 182 * 86400.0);

  auto d = *Date::FromSQL("2020-03-29 10:11:12");
  EXPECT_TRUE(d.SetCalendarDate(2021, 2, 28));
  EXPECT_EQ(d.SQLDateTime(), "2021-02-28 10:11:12");
  // A date that does not exist is refused as a whole: the earlier date and the time of day both
  // stay.
  EXPECT_FALSE(d.SetCalendarDate(2021, 2, 29));
  EXPECT_EQ(d.SQLDateTime(), "2021-02-28 10:11:12");
}

TEST(Date, LocalTimeMatchesTheSystem) {
  for (const char* tz : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Tokyo"}) {
    testsupport::ScopedEnv zone("TZ", tz);
    // 1711846800 is 01:00 UTC on 31 March 2024, the instant Berlin goes from 02:00 to 03:00. The
    // last value is negative and falls in 1969.
    const std::vector<long long> times = {0, 1700000000, 1711846800 /* near a change of clocks */,
                                          1699999999, -86400 * 365};
    const std::vector<std::string> expected = PythonLocalTimes(times);
    // Must stop the test here, since the loop indexes expected by the positions in times.
    ASSERT_EQ(expected.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      const long long t = times[i];
      Date d = Date::FromUnixTime(static_cast<double>(t));
      EXPECT_EQ(d.SQLDateTime(), expected[i]) << tz << " " << t;
      EXPECT_EQ(d.UnixTime(), static_cast<double>(t)) << tz << " " << t;
    }
  }
  // "Now" agrees with the clock to within a generous margin.
  double now = Date().UnixTime();
  EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)), 5.0);
}

TEST(Random, InRangeStaysInsideAndReachesBothEnds) {
  platform::Random r;
  std::set<int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    int64_t v = r.InRange(1000, 1009);
    ASSERT_GE(v, 1000);
    ASSERT_LE(v, 1009);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 10u);  // 2000 draws over 10 values: all show up
  EXPECT_EQ(r.InRange(7, 7), 7);
  // Bounds given in the wrong order are accepted and mean the same range.
  int64_t swapped = r.InRange(65535, 49152);
  EXPECT_GE(swapped, 49152);
  EXPECT_LE(swapped, 65535);
  (void)r.InRange(INT64_MIN, INT64_MAX);  // the full range needs no modulo
  for (int i = 0; i < 1000; ++i) {
    double x = r.Number();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  // Seeding with the clock must not make two draws in the same second equal.
  std::set<int64_t> codes;
  // If Seed alone fixed the sequence, all 20 draws would be equal and the set would hold one
  // value.
  for (int i = 0; i < 20; ++i) {
    r.Seed(12345);
    codes.insert(r.InRange(0, 1000000000));
  }
  EXPECT_GT(codes.size(), 1u);
}
