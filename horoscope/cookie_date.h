#pragma once
// The Expires date of a Set-Cookie header, read with the lenient algorithm
// of RFC 6265 section 5.1.1 that real servers' many date formats need.

#include <chrono>
#include <optional>
#include <string_view>

// Nothing when the text holds no valid date. Dates past what the clock can
// hold come back as its latest time.
std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text);
