/*
 * Gives the local time from a function a test installed when one is set, else from the system
 * clock; ToCalendarTime turns a LocalTime back into calendar time through mktime.
 */
#include "platform/clock.h"

#include <ctime>
#include <utility>

#include "platform/native.h"

namespace vantrel::platform {

namespace {

std::function<LocalTime()>& Source() {
  // A function-local static, made on first use; while it is empty, the system clock is read.
  static std::function<LocalTime()> source;
  return source;
}

}  // namespace

LocalTime CurrentLocalTime() {
  if (Source()) return Source()();
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (!native::LocalTimeParts(now, parts)) return {};
  // tm counts years from 1900 and months from 0, so a tm_mon of 0 becomes month 1.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     parts.tm_wday};
}

std::time_t ToCalendarTime(const LocalTime& time) {
  std::tm parts{};
  parts.tm_year = time.year - 1900;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  parts.tm_isdst = -1;
  const std::time_t calendar = std::mktime(&parts);
  return calendar == static_cast<std::time_t>(-1) ? 0 : calendar;
}

void SetClockForTesting(std::function<LocalTime()> source) { Source() = std::move(source); }

}  // namespace vantrel::platform
