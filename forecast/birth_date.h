#pragma once
// A birth date and its text form "dd.mm.yyyy", the form in which dates are
// shown, compared by year digit and stored between runs.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

using BirthDate = std::chrono::year_month_day;

// "21.06.1980": two-digit day and month, four-digit year, joined by points.
std::string BirthDateText(BirthDate date);

// Reads exactly the form BirthDateText writes; anything else, or a day that
// does not exist (31.02.1982), gives no date.
std::optional<BirthDate> ParseBirthDateText(std::string_view text);
