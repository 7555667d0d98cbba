/*
 * Holds a date as one number: seconds since the start of 1904 on the local wall clock, with a
 * fraction but no time zone. Parts become a day count through DaysFromCivil and LocalSeconds, and
 * Split goes the other way anew for each getter and text form. Valid guards the dates built from
 * parts or text, while FromTotalSeconds takes its number unchecked. Only the Unix time conversions
 * consult the system's time zone.
 */
#include "platform/date.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

constexpr double kDay = 86400.0;
// Days from 1904-01-01 to 2001-01-01.
constexpr double k2001 = 35430.0 * kDay;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day falls at the end and January and February belong
  // to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and the
  // result is 0.
  y -= m <= 2;
  // Integer division truncates towards zero; the shift by 399 makes it round down for negative
  // years, which keeps yoe in 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The -3 is converted to unsigned and wraps, which still gives the right sum: March is 0,
  // January 10.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Undoes DaysFromCivil step by step, with the same March-based year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February, and the next line moves
  // those to the following calendar year.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kDays1904 = DaysFromCivil(1904, 1, 1);

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

bool Valid(int y, int mo, int d, int h, int mi, int s) {
  // The month test must come before DaysInMonth, which uses the month as an array index.
  return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 &&
         h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

double LocalSeconds(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<double>(DaysFromCivil(y, mo, d) - kDays1904) * kDay + h * 3600.0 + mi * 60.0 + s;
}

struct Parts {
  int y, mo, d, h, mi, s;
};

Parts Split(double local1904) {
  // Rounding down, not towards zero, keeps times before 1904 right: -1 gives day -1 and second
  // 86399, which is 1903-12-31 23:59:59.
  double whole = std::floor(local1904);
  double days = std::floor(whole / kDay);
  int64_t secs = static_cast<int64_t>(whole - days * kDay);
  Parts p{};
  CivilFromDays(static_cast<int64_t>(days) + kDays1904, p.y, p.mo, p.d);
  p.h = static_cast<int>(secs / 3600);
  p.mi = static_cast<int>(secs / 60 % 60);
  p.s = static_cast<int>(secs % 60);
  return p;
}

// Reads exactly n digits at pos.
bool Digits(const std::string& t, std::size_t pos, std::size_t n, int& out) {
  // Callers pass fixed positions and ask for two or four digits, so out cannot overflow. Signs and
  // spaces are refused.
  if (pos + n > t.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    out = out * 10 + (t[i] - '0');
  }
  return true;
}

}  // namespace

Date::Date() : Date(FromUnixTime(static_cast<double>(std::time(nullptr)))) {}

Date Date::FromTotalSeconds(double totalSeconds) { return Date(Raw{}, totalSeconds); }

Date Date::FromUnixTime(double unixSeconds) {
  std::time_t t = static_cast<std::time_t>(std::floor(unixSeconds));
  std::tm tm{};
  Date d(Raw{}, 0);
  // When the system cannot convert the time, the result is the start of 1904.
  if (!localtime_r(&t, &tm)) return d;
  // A leap second can be reported as 60, which would spill into the next minute, so it is held at
  // 59. The fraction is measured from the rounded-down second: -0.25 is second -1 plus 0.75.
  d.mLocalSeconds1904 = LocalSeconds(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                     std::min(tm.tm_sec, 59)) +
                        (unixSeconds - std::floor(unixSeconds));
  return d;
}

double Date::UnixTime() const {
  Parts p = Split(mLocalSeconds1904);
  std::tm tm{};
  tm.tm_year = p.y - 1900;
  tm.tm_mon = p.mo - 1;
  tm.tm_mday = p.d;
  tm.tm_hour = p.h;
  tm.tm_min = p.mi;
  tm.tm_sec = p.s;
  // Lets mktime decide whether summer time applies. In the hour that repeats when clocks go back,
  // one local time stands for two instants, so a Unix time may not survive the round trip.
  tm.tm_isdst = -1;
  return static_cast<double>(mktime(&tm)) + (mLocalSeconds1904 - std::floor(mLocalSeconds1904));
}

std::optional<Date> Date::FromParts(int year, int month, int day, int hour, int minute, int second) {
  if (!Valid(year, month, day, hour, minute, second)) return std::nullopt;
  Date d(Raw{}, 0);
  d.mLocalSeconds1904 = LocalSeconds(year, month, day, hour, minute, second);
  return d;
}

std::optional<Date> Date::FromSQL(const std::string& text) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  // Checked first, so that the fixed indexes below stay inside the text. Ten characters are a date
  // alone and leave the time at midnight.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  if (!Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d))
    return std::nullopt;
  if (text.size() == 19 && (text[10] != ' ' || !Digits(text, 11, 2, h) || text[13] != ':' ||
                            !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s)))
    return std::nullopt;
  // The checks above cover only the layout; a date such as 2024-02-30 is refused here.
  return FromParts(y, mo, d, h, mi, s);
}

std::string Date::SQLDate() const {
  Parts p = Split(mLocalSeconds1904);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.mo, p.d);
  return buf;
}

std::string Date::SQLDateTime() const {
  Parts p = Split(mLocalSeconds1904);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
  return buf;
}

double Date::TotalSeconds() const { return mLocalSeconds1904; }
double Date::SecondsSince2001() const { return mLocalSeconds1904 - k2001; }
Date Date::FromSecondsSince2001(double s) { return FromTotalSeconds(s + k2001); }

int Date::Year() const { return Split(mLocalSeconds1904).y; }
int Date::Month() const { return Split(mLocalSeconds1904).mo; }
int Date::Day() const { return Split(mLocalSeconds1904).d; }
int Date::Hour() const { return Split(mLocalSeconds1904).h; }
int Date::Minute() const { return Split(mLocalSeconds1904).mi; }
int Date::Second() const { return Split(mLocalSeconds1904).s; }

bool Date::SetCalendarDate(int year, int month, int day) {
  // A refused date leaves the object unchanged.
  if (!Valid(year, month, day, 0, 0, 0)) return false;
  // Splits off the time of day, fraction included, to carry it over: 90000.5 has day start 86400
  // and keeps 3600.5, just after one o'clock.
  double dayStart = std::floor(mLocalSeconds1904 / kDay) * kDay;
  double timeOfDay = mLocalSeconds1904 - dayStart;
  mLocalSeconds1904 = LocalSeconds(year, month, day, 0, 0, 0) + timeOfDay;
  return true;
}

}  // namespace platform
