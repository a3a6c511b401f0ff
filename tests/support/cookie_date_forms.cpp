/*
 * Turns a time point in UTC into date text. Split breaks it once into calendar and clock fields,
 * and the formatters differ only in the order, padding and separators they print. Day and month
 * names come from the tables here rather than from strftime, so the process's locale cannot change
 * them.
 */
#include "cookie_date_forms.h"

#include <array>
#include <cstdio>

namespace {

using namespace std::chrono;

constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Parts {
  std::string dayName;  // in full
  std::string shortDayName;
  const char* month;
  unsigned day;
  int year;
  long hour, minute, second;
};

Parts Split(sys_seconds when) {
  // floor, unlike a truncating cast, keeps the second of the day within 0 to 86399 before 1970
  // too: one second before the epoch gives 31 December 1969 and 86399, which prints as 23:59:59.
  const sys_days date = floor<days>(when);
  const year_month_day ymd(date);
  const long secondOfDay = static_cast<long>((when - date).count());
  // c_encoding counts from Sunday as 0, so kDays has to begin with Sunday.
  const std::string dayName = kDays[weekday(date).c_encoding()];
  return {dayName,
          dayName.substr(0, 3),
          kMonths[static_cast<unsigned>(ymd.month()) - 1],
          static_cast<unsigned>(ymd.day()),
          static_cast<int>(ymd.year()),
          secondOfDay / 3600,
          secondOfDay / 60 % 60,
          secondOfDay % 60};
}

}  // namespace

std::string FormatRfc1123Date(sys_seconds when) {
  const Parts p = Split(when);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02ld:%02ld:%02ld GMT", p.shortDayName.c_str(),
                p.day, p.month, p.year, p.hour, p.minute, p.second);
  return text;
}

std::string FormatRfc850Date(sys_seconds when) {
  const Parts p = Split(when);
  char text[64];
  // 1994 % 100 prints as 94, and 2005 as 05.
  std::snprintf(text, sizeof text, "%s, %02u-%s-%02d %02ld:%02ld:%02ld GMT", p.dayName.c_str(), p.day,
                p.month, p.year % 100, p.hour, p.minute, p.second);
  return text;
}

std::string FormatAsctimeDate(sys_seconds when) {
  const Parts p = Split(when);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2u %02ld:%02ld:%02ld %04d", p.shortDayName.c_str(), p.month,
                p.day, p.hour, p.minute, p.second, p.year);
  return text;
}
