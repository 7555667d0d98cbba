#pragma once
// Dates in local wall-clock time, as the platform's Date keeps them.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Date {
 public:
  Date();  // now
  static Date FromTotalSeconds(double totalSeconds);
  // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS"; nothing for text that is not such a date.
  static std::optional<Date> FromSQL(const std::string& text);
  // A local wall-clock date and time; nothing when a part is out of its range.
  static std::optional<Date> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                       int second = 0);
  // Seconds since 1970-01-01 UTC (a file time), shown in local time.
  static Date FromUnixTime(double unixSeconds);
  // The moment this local wall-clock time stands for, in seconds since 1970-01-01 UTC.
  double UnixTime() const;

  std::string SQLDate() const;      // "YYYY-MM-DD"
  std::string SQLDateTime() const;  // "YYYY-MM-DD HH:MM:SS"
  // Seconds since 1904-01-01 00:00:00 local wall-clock time (the platform's own scale).
  double TotalSeconds() const;
  // Local wall-clock seconds since 2001-01-01 00:00:00 (the property-list date scale).
  double SecondsSince2001() const;
  static Date FromSecondsSince2001(double s);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  // Sets the calendar date and keeps the time of day; false (nothing changed) when invalid.
  bool SetCalendarDate(int year, int month, int day);

 private:
  struct Raw {};
  Date(Raw, double localSeconds1904) : mLocalSeconds1904(localSeconds1904) {}
  double mLocalSeconds1904 = 0;  // local wall-clock seconds since 1904-01-01
};

}  // namespace platform
