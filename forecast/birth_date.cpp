#include "birth_date.h"

#include <charconv>
#include <cstdio>

std::string BirthDateText(BirthDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return text;
}

std::optional<BirthDate> ParseBirthDateText(std::string_view text) {
  // Exactly "dd.mm.yyyy": ten characters, digits everywhere but the two points.
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  // Each field is digits only: from_chars would take a '-' for an int, so
  // the field must be unsigned, and it must be read to its end.
  auto number = [&](std::size_t from, std::size_t count, int& value) {
    unsigned digits = 0;
    const char* end = text.data() + from + count;
    auto [stop, error] = std::from_chars(text.data() + from, end, digits);
    value = static_cast<int>(digits);
    return error == std::errc() && stop == end;
  };
  int day = 0, month = 0, year = 0;
  if (!number(0, 2, day) || !number(3, 2, month) || !number(6, 4, year)) return std::nullopt;
  const BirthDate date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  return date;
}
