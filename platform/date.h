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

 private:
  double mLocalSeconds1904 = 0;  // local wall-clock seconds since 1904-01-01
};

}  // namespace platform
