/*
 * Reads a date by cutting the text into tokens at delimiters and giving each token to the first of
 * time, day, month and year that is still open and matches it. Tokens that fit nothing, such as a
 * weekday, are skipped. The fields are checked only once the whole text is read, and the result is
 * then fitted into the system clock's range.
 */
#include "cookie_date.h"

#include <array>
#include <charconv>
#include <vector>

#include "http_text.h"

namespace {

bool IsDelimiter(unsigned char c) {
  // The gap between 0x2F and 0x3B leaves out the digits and ':', so "08:49:37" stays one token.
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// minDigits to maxDigits digits at pos, read into value; pos moves past
// them. False when there are too few or too many.
bool TakeDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& value) {
  std::size_t end = pos;
  while (end < text.size() && IsDigit(text[end])) ++end;
  std::size_t count = end - pos;
  // Too many digits fail instead of being cut short, so "1994" is not taken for day 19.
  if (count < static_cast<std::size_t>(minDigits) || count > static_cast<std::size_t>(maxDigits)) return false;
  // At most four digits, all of them checked: from_chars cannot overflow or stop early.
  value = 0;
  std::from_chars(text.data() + pos, text.data() + end, value);
  pos = end;
  return true;
}

// digits, then nothing or a non-digit and anything.
bool MatchNumber(std::string_view token, int minDigits, int maxDigits, int& value) {
  std::size_t pos = 0;
  return TakeDigits(token, pos, minDigits, maxDigits, value);
}

bool MatchTime(std::string_view token, int& hour, int& minute, int& second) {
  std::size_t pos = 0;
  // The bounds check comes before token[pos++], as the token may end right after the digits.
  if (!TakeDigits(token, pos, 1, 2, hour) || pos >= token.size() || token[pos++] != ':') return false;
  if (!TakeDigits(token, pos, 1, 2, minute) || pos >= token.size() || token[pos++] != ':') return false;
  return TakeDigits(token, pos, 1, 2, second);
}

bool MatchMonth(std::string_view token, int& month) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return false;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    // Only the first three letters count, so "November" matches at index 10 and gives 11.
    if (EqualsIgnoringCase(token.substr(0, 3), kMonths[i])) {
      month = static_cast<int>(i) + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseCookieDateSeconds(std::string_view text) {
  bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;

  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < text.size() && !IsDelimiter(static_cast<unsigned char>(text[pos]))) ++pos;
    std::string_view token = text.substr(start, pos - start);
    if (token.empty()) continue;
    int h, m, s, value;
    // The order decides between numbers: in "06-Nov-94" the day takes "06", and "94" falls through
    // to the year because the day is already found. Matching goes into temporaries since a failed
    // MatchTime may already have written the hour.
    if (!foundTime && MatchTime(token, h, m, s)) {
      foundTime = true;
      hour = h, minute = m, second = s;
    } else if (!foundDay && MatchNumber(token, 1, 2, value)) {
      foundDay = true;
      day = value;
    } else if (!foundMonth && MatchMonth(token, value)) {
      foundMonth = true;
      month = value;
    } else if (!foundYear && MatchNumber(token, 2, 4, value)) {
      foundYear = true;
      year = value;
    }
  }
  if (foundYear && year >= 70 && year <= 99) year += 1900;
  // Years moved up by the line above are past 69 by now, so none is shifted twice.
  if (foundYear && year >= 0 && year <= 69) year += 2000;
  if (!foundTime || !foundDay || !foundMonth || !foundYear) return std::nullopt;
  if (day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;

  using namespace std::chrono;
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;  // 31 April and the like
  return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text) {
  using namespace std::chrono;
  const std::optional<sys_seconds> parsed = ParseCookieDateSeconds(text);
  if (!parsed) return std::nullopt;
  const sys_seconds when = *parsed;
  // The limits are rounded inward to whole seconds and compared first, because converting a far
  // date such as year 9999 to a clock of 64-bit nanoseconds would overflow.
  auto latest = floor<seconds>(system_clock::time_point::max());
  auto earliest = ceil<seconds>(system_clock::time_point::min());
  if (when >= latest) return system_clock::time_point::max();
  if (when <= earliest) return system_clock::time_point::min();
  return time_point_cast<system_clock::duration>(when);
}
