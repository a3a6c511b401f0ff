// The Expires date of a cookie: any second from 1601 to 9999, written in the
// three forms servers use, reads back as the same second; the RFC 850 form
// has a two-digit year, which reads back as 1970 to 2069 (RFC 6265 section
// 5.1.1), so only the century may differ there. Any other text reads as
// nothing or as a second in that range, and on the system clock as the same
// second or, past the clock's range, its earliest or latest time.
//
// Input: the second and how the forms are written, from the end
// (FuzzedDataProvider), then any text.

#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "cookie_date.h"
#include "cookie_date_forms.h"

namespace {

using namespace std::chrono;

const sys_seconds kEarliest = sys_days{year(1601) / January / 1};
const sys_seconds kLatest = sys_days{year(9999) / December / 31} + hours(23) + minutes(59) + seconds(59);

void Expect(bool holds, const char* what, const std::string& text) {
  if (!holds) {
    std::fprintf(stderr, "cookie date: %s: \"%s\"\n", what, text.c_str());
    std::abort();
  }
}

// The date as a server may write it: the names in any case.
std::string Cased(std::string text, std::uint8_t casing) {
  for (char& c : text) {
    if (casing == 1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (casing == 2) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// The same day and time in the year that a two-digit year stands for.
std::optional<sys_seconds> InTwoDigitYear(sys_seconds when) {
  const sys_days date = floor<days>(when);
  const year_month_day ymd(date);
  const int shortYear = static_cast<int>(ymd.year()) % 100;
  const year_month_day mapped(year(shortYear < 70 ? 2000 + shortYear : 1900 + shortYear), ymd.month(),
                              ymd.day());
  if (!mapped.ok()) return std::nullopt;
  return sys_days(mapped) + (when - date);
}

void ExpectOnTheClock(const std::string& text, std::optional<sys_seconds> seconds) {
  const std::optional<system_clock::time_point> onClock = ParseCookieDate(text);
  Expect(onClock.has_value() == seconds.has_value(), "the clock and the seconds disagree", text);
  if (!seconds) return;
  const sys_seconds latest = floor<std::chrono::seconds>(system_clock::time_point::max());
  const sys_seconds earliest = ceil<std::chrono::seconds>(system_clock::time_point::min());
  if (*seconds >= latest) {
    Expect(*onClock == system_clock::time_point::max(), "not the clock's latest time", text);
  } else if (*seconds <= earliest) {
    Expect(*onClock == system_clock::time_point::min(), "not the clock's earliest time", text);
  } else {
    Expect(*onClock == *seconds, "another time on the clock", text);
  }
}

void ExpectReadBack(const std::string& text, std::optional<sys_seconds> expected) {
  const std::optional<sys_seconds> parsed = ParseCookieDateSeconds(text);
  Expect(parsed == expected, "reads back as another time", text);
  ExpectOnTheClock(text, parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const sys_seconds when{std::chrono::seconds(provider.ConsumeIntegralInRange<std::int64_t>(
      kEarliest.time_since_epoch().count(), kLatest.time_since_epoch().count()))};
  const std::uint8_t casing = provider.ConsumeIntegralInRange<std::uint8_t>(0, 2);

  ExpectReadBack(Cased(FormatRfc1123Date(when), casing), when);
  ExpectReadBack(Cased(FormatAsctimeDate(when), casing), when);
  ExpectReadBack(Cased(FormatRfc850Date(when), casing), InTwoDigitYear(when));

  const std::string text = provider.ConsumeRemainingBytesAsString();
  const std::optional<sys_seconds> parsed = ParseCookieDateSeconds(text);
  if (parsed) Expect(*parsed >= kEarliest && *parsed <= kLatest, "a date outside 1601 to 9999", text);
  ExpectOnTheClock(text, parsed);
  return 0;
}
