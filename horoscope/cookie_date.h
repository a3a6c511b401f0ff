#pragma once
// The Expires date of a Set-Cookie header, read with the lenient algorithm
// of RFC 6265 section 5.1.1 that real servers' many date formats need.

#include <chrono>
#include <optional>
#include <string_view>

// The second the text names, from 1601 to 9999 (the year has at most four
// digits), or nothing when the text holds no valid date.
std::optional<std::chrono::sys_seconds> ParseCookieDateSeconds(std::string_view text);

// The same on the system clock, which may count in units too fine to reach
// from 1601 to 9999: dates past what it can hold come back as its earliest
// or latest time.
std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text);
