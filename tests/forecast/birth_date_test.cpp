/*
 * Checks the conversion between a birth date and its ten-character text in both directions: the
 * padded text, a round trip through both functions, and texts that must give no date.
 */
#include "birth_date.h"

#include <gtest/gtest.h>

using namespace std::chrono;

TEST(BirthDate, TextHasTwoDigitDayAndMonthAndFourDigitYear) {
  EXPECT_EQ(BirthDateText(year{1980} / 6 / 21), "21.06.1980");
  EXPECT_EQ(BirthDateText(year{1987} / 9 / 3), "03.09.1987");
  EXPECT_EQ(BirthDateText(year{1753} / 1 / 1), "01.01.1753");
  EXPECT_EQ(BirthDateText(year{987} / 1 / 1), "01.01.0987");
}

TEST(BirthDate, RoundTrip) {
  for (const BirthDate date : {year{1980} / 6 / 21, year{1982} / 8 / 31, year{1984} / 2 / 29,
                               year{1752} / 9 / 14, year{2000} / 1 / 1, year{9999} / 12 / 31}) {
    const auto parsed = ParseBirthDateText(BirthDateText(date));
    ASSERT_TRUE(parsed.has_value()) << BirthDateText(date);
    EXPECT_EQ(*parsed, date);
  }
  // An empty optional never equals a date, so this also fails when the text is refused.
  EXPECT_EQ(ParseBirthDateText("15.05.1985"), year{1985} / 5 / 15);
}

TEST(BirthDate, RejectsAnythingButTheExactForm) {
  // Many of these are ten characters long, like a valid text, so length alone cannot refuse them:
  // in 21.06.+980 the sign inside the year has to.
  for (const char* text : {"31.02.1982", "abc", "", "1.6.1980", "29.02.1983", "00.01.2000",
                           "01.00.2000", "01.13.2000", "32.01.2000", "21.06.80", "21-06-1980",
                           " 21.06.1980", "21.06.1980 ", "21.06.+980", "+1.06.1980", "21.6.1980",
                           "21.06.19800", "2106.1980.", "-1.06.1980", "21.-6.1980", "21.06.-980", "21.06.1 80"}) {
    EXPECT_FALSE(ParseBirthDateText(text).has_value()) << '"' << text << '"';
  }
}
