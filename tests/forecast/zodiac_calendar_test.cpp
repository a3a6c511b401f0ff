/*
 * Checks the mapping from a birth date to a zodiac sign, and from there to the sign's Russian
 * name, its page name and the line that joins a couple. The bounds are tested on both sides, and a
 * walk through a leap year confirms that the days between them add up. The numeric value of a sign
 * serves as the index into the expected table, so the table has to stay in the order of the
 * enumeration.
 */
#include "zodiac_calendar.h"

#include <gtest/gtest.h>

#include <array>

using namespace std::chrono;

namespace {

struct SignCase {
  // There is no year here, because the bounds are the same in each year tested.
  unsigned day, month;
  ZodiacSign sign;
};

// Every bound of the calendar: the last day of one sign and the first of the next.
constexpr SignCase kBounds[] = {
    {19, 4, ZodiacSign::Aries},        {20, 4, ZodiacSign::Taurus},
    {20, 5, ZodiacSign::Taurus},       {21, 5, ZodiacSign::Gemini},
    {21, 6, ZodiacSign::Gemini},       {22, 6, ZodiacSign::Cancer},
    {22, 7, ZodiacSign::Cancer},       {23, 7, ZodiacSign::Leo},
    {22, 8, ZodiacSign::Leo},          {23, 8, ZodiacSign::Virgo},
    {22, 9, ZodiacSign::Virgo},        {23, 9, ZodiacSign::Libra},
    {22, 10, ZodiacSign::Libra},       {23, 10, ZodiacSign::Scorpio},
    {21, 11, ZodiacSign::Scorpio},     {22, 11, ZodiacSign::Sagittarius},
    {21, 12, ZodiacSign::Sagittarius}, {22, 12, ZodiacSign::Capricorn},
    {20, 1, ZodiacSign::Capricorn},    {21, 1, ZodiacSign::Aquarius},
    {18, 2, ZodiacSign::Aquarius},     {19, 2, ZodiacSign::Pisces},
    {19, 3, ZodiacSign::Pisces},       {20, 3, ZodiacSign::Aries},
};

struct SignRow {
  ZodiacSign sign;
  const char* name;
  const char* page;
  // Counts both end days: Gemini runs from 21 May to 21 June, 11 + 21 = 32. The column adds up to
  // 366.
  int days;  // in a leap year
};

constexpr SignRow kTable[] = {
    {ZodiacSign::Aries, "Овен", "aries.html", 31},
    {ZodiacSign::Taurus, "Телец", "taurus.html", 31},
    {ZodiacSign::Gemini, "Близнецы", "gemini.html", 32},
    {ZodiacSign::Cancer, "Рак", "cancer.html", 31},
    {ZodiacSign::Leo, "Лев", "leo.html", 31},
    {ZodiacSign::Virgo, "Дева", "virgo.html", 31},
    {ZodiacSign::Libra, "Весы", "libra.html", 30},
    {ZodiacSign::Scorpio, "Скорпион", "scorpio.html", 30},
    {ZodiacSign::Sagittarius, "Стрелец", "sagittarius.html", 30},
    {ZodiacSign::Capricorn, "Козерог", "capricorn.html", 30},
    {ZodiacSign::Aquarius, "Водолей", "aquarius.html", 29},
    {ZodiacSign::Pisces, "Рыбы", "pisces.html", 30},
};

// Turns a sign into its place in kTable, and lets a failed comparison print a plain number.
int Index(ZodiacSign sign) { return static_cast<int>(sign); }

}  // namespace

TEST(ZodiacCalendar, EveryBoundInAnyYear) {
  for (const SignCase& c : kBounds) {
    // 1984 and 2000 are leap years and 1900 is not, so a leap day must not shift the bounds after
    // February.
    for (const int y : {1900, 1983, 1984, 2000, 2030}) {
      const BirthDate date = year{y} / month{c.month} / day{c.day};
      EXPECT_EQ(Index(SignOf(date)), Index(c.sign)) << c.day << '.' << c.month << '.' << y;
      EXPECT_EQ(SignNameOf(date), kTable[Index(c.sign)].name) << c.day << '.' << c.month;
    }
  }
}

TEST(ZodiacCalendar, NamesAndPagesOfTheTable) {
  for (const SignRow& row : kTable) EXPECT_EQ(SignPageName(row.sign), row.page);
  // The Russian names are Windows-1251: "Овен" is CE E2 E5 ED.
  EXPECT_EQ(SignNameOf(year{1980} / 4 / 10), "\xCE\xE2\xE5\xED");
}

TEST(ZodiacCalendar, LeapYearWalkGivesEachSignItsDays) {
  std::array<int, 12> count{};
  int total = 0;
  // Stepping in sys_days crosses month ends and 29 February by itself, and the last day is
  // included.
  for (sys_days d = sys_days{year{2000} / 1 / 1}; d <= sys_days{year{2000} / 12 / 31}; d += days{1}) {
    const int index = Index(SignOf(year_month_day{d}));
    // Both limits have to stop the test, since the index goes straight into two arrays below.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 12);
    ++count[index];
    ++total;
    EXPECT_EQ(SignNameOf(year_month_day{d}), kTable[index].name);
  }
  EXPECT_EQ(total, 366);
  // A day given to the wrong neighbour shows up twice, one too many here and one too few there,
  // even though the total stays 366.
  for (const SignRow& row : kTable) EXPECT_EQ(count[Index(row.sign)], row.days) << row.page;
}

TEST(ZodiacCalendar, CapricornAcrossTheYearEnd) {
  // Capricorn is the one sign that spans two calendar years, so its range cannot be tested as a
  // simple first-to-last comparison of month and day. The dates cover both ends, 22 December and
  // 20 January, and both sides of New Year.
  for (const BirthDate date : {year{1999} / 12 / 31, year{2000} / 1 / 1, year{1985} / 1 / 15,
                               year{1970} / 12 / 22, year{1970} / 1 / 20}) {
    EXPECT_EQ(SignOf(date), ZodiacSign::Capricorn) << BirthDateText(date);
    EXPECT_EQ(SignNameOf(date), "Козерог");
    EXPECT_EQ(SignPageName(SignOf(date)), "capricorn.html");
  }
}

TEST(ZodiacCalendar, TwentyNinthOfFebruaryIsPisces) {
  EXPECT_EQ(SignOf(year{1984} / 2 / 29), ZodiacSign::Pisces);
  EXPECT_EQ(SignNameOf(year{1984} / 2 / 29), "Рыбы");
}

TEST(ZodiacCalendar, YearDoesNotCount) {
  for (const int y : {1900, 1985, 2030}) {
    EXPECT_EQ(SignOf(year{y} / 5 / 15), ZodiacSign::Taurus) << y;
    EXPECT_EQ(SignNameOf(year{y} / 5 / 15), "Телец") << y;
  }
}

TEST(PairLine, ExactBytes) {
  const std::string line = PairLine("Иван", SignNameOf(year{1985} / 5 / 15), "Мария",
                                    SignNameOf(year{1987} / 9 / 3));
  EXPECT_EQ(line, "Иван(Телец) и Мария(Дева)");
  // 4 + 7 for the first name and its bracketed sign, 3 for the joining word with its blanks, 5 + 6
  // for the second: 25 bytes at one byte per letter.
  EXPECT_EQ(line.size(), 25u);
  // A hex escape runs on for as long as hex digits follow. Here each one is followed by a bracket,
  // a blank or another escape.
  EXPECT_EQ(line, "\xC8\xE2\xE0\xED(\xD2\xE5\xEB\xE5\xF6) \xE8 \xCC\xE0\xF0\xE8\xFF(\xC4\xE5\xE2\xE0)");
}

TEST(PairLine, KeepsTheNamesBlanks) {
  // The second gap has two blanks, one from the joining word and one from the name itself.
  EXPECT_EQ(PairLine("Иван ", "Телец", " Мария", "Дева"), "Иван (Телец) и  Мария(Дева)");
  EXPECT_EQ(PairLine("", "Рак", "", "Лев"), "(Рак) и (Лев)");
}
