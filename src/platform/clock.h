#pragma once
// The local wall-clock time, behind a seam so that tests can fix it.

#include <ctime>
#include <functional>

namespace vantrel::platform {

struct LocalTime {
  int year = 1970;    // four digits
  int month = 1;      // 1 to 12
  int day = 1;        // 1 to 31
  int hour = 0;       // 0 to 23
  int minute = 0;     // 0 to 59
  int second = 0;     // 0 to 60 (a leap second)
  int weekday = 4;    // 0 Sunday to 6 Saturday
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The current time in the local time zone. Never throws: a clock that cannot
// be read gives the start of 1970.
LocalTime CurrentLocalTime();

// The calendar time of `time` read as local time, daylight saving time
// decided by the date (for interfaces that take a std::time_t, such as an
// archive member's time stamp). A time the C library cannot represent
// gives the start of 1970.
std::time_t ToCalendarTime(const LocalTime& time);

// Replaces the source of CurrentLocalTime (tests fix the time with it); an
// empty function restores the system clock.
void SetClockForTesting(std::function<LocalTime()> source);

}  // namespace vantrel::platform
