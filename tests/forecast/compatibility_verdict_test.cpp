/*
 * Checks the compatibility text from its parts up to the whole: the table of compatible signs, the
 * sum of both names, the one draw seeded with that sum, and the verdict that sign and birth year
 * bonuses lead to. TextFor takes the path of a real request, from date texts through signs to
 * text, and Verdict builds the string to compare with. The expected byte counts and name sums hold
 * only while Cyrillic literals compile to Windows-1251, one byte a letter.
 */
#include "compatibility_verdict.h"

#include <gtest/gtest.h>

#include <vector>

#include "zodiac_calendar.h"

using namespace std::chrono;

namespace {

// The couples below pin the edges of the bands: 39 is still the first, 40 and 84 are the second,
// 85 begins the third. Each band starts with a space, which therefore follows the "\r" that
// Verdict puts before it.
const std::string kFirstBand = " не очень удачный союз\r(звёзды иногда ошибаются)";
const std::string kSecondBand = " удачный союз\r(звёзды говорят да)";
const std::string kThirdBand = " очень удачный союз\r(звёзды говорят да)";
// Not a Verdict string: the wording differs from the third band, and no space follows the first
// "\r", so a computed 100% can't pass for it.
const std::string kSpecial = "совместимость: 100%\rгармоничный союз\r(звёзды говорят да)";

std::string Verdict(int score, const std::string& band) {
  return "совместимость: " + std::to_string(score) + "%\r" + band;
}

// The result is unwrapped unchecked, so the text must be a valid date, written day.month.year.
BirthDate Date(const char* text) { return ParseBirthDateText(text).value(); }

// Both signs are derived from the dates, so a test that needs a sign picks a date inside it.
std::string TextFor(std::string_view user, const char* userDate, std::string_view partner,
                    const char* partnerDate) {
  return CompatibilityText(SignNameOf(Date(userDate)), SignNameOf(Date(partnerDate)), user,
                           partner, Date(userDate), Date(partnerDate));
}

// Each stage has its own figure, so a failure shows whether the sum, the draw or the scoring
// changed.
struct Couple {
  const char* user;
  const char* userDate;
  const char* partner;
  const char* partnerDate;
  const char* userSign;
  const char* partnerSign;
  std::uint32_t nameSum;
  std::uint32_t state;
  // Follows from the state: 334303203 * 100 / 2^32 is 7.78, cut to 7.
  std::uint32_t drawn;
  // The draw plus 11, plus 40 if the signs are compatible, plus 20 more if the years then also end
  // in the same digit, held at 100. Иван and Мария: 7 + 11 + 40 = 58, or 78 when both are born in
  // 1985; Сергей and Анна: 82 + 11 + 40 = 133, shown as 100.
  int score;
  const std::string* band;
};

// Couples with every figure on the way to their verdict: both signs, the
// name sum that seeds the generator, its state after the one draw, the draw,
// the score the user sees and the band of the text.
const Couple kCouples[] = {
    {"Иван", "15.05.1985", "Мария", "03.09.1987", "Телец", "Дева", 2042, 334303203, 7, 58, &kSecondBand},
    {"Иван", "15.05.1985", "Мария", "03.09.1985", "Телец", "Дева", 2042, 334303203, 7, 78, &kSecondBand},
    {"Мария", "03.09.1987", "Иван", "15.05.1985", "Дева", "Телец", 2042, 334303203, 7, 58, &kSecondBand},
    {"Андрей", "21.06.1980", "Наталья", "31.08.1982", "Близнецы", "Дева", 2996, 61409925, 1, 12, &kFirstBand},
    {"Алексей", "10.04.1980", "Светлана", "10.04.1981", "Овен", "Овен", 3419, 1237003976, 28, 39, &kFirstBand},
    {"Мария", "15.05.1985", "Михаил", "01.05.1990", "Телец", "Телец", 2527, 1276063068, 29, 40, &kSecondBand},
    {"Иван", "15.05.1985", "Ольга", "05.05.1987", "Телец", "Телец", 2031, 3146736556, 73, 84, &kSecondBand},
    {"Игорь", "15.05.1985", "Ян", "01.05.1990", "Телец", "Телец", 1617, 3184124822, 74, 85, &kThirdBand},
    {"Иван", "15.05.1985", "Михаил", "01.05.1990", "Телец", "Телец", 2259, 3810850848, 88, 99, &kThirdBand},
    {"Сергей", "10.04.1980", "Анна", "02.12.1982", "Овен", "Стрелец", 2257, 3541299222, 82, 100, &kThirdBand},
    {"Наталья", "15.05.1985", "Юлия", "01.05.1990", "Телец", "Телец", 2581, 4258989674, 99, 100, &kThirdBand},
    {"Олег", "30.12.1975", "Ирина", "19.11.1975", "Козерог", "Скорпион", 2030, 3011960743, 70, 81, &kSecondBand},
};

}  // namespace

TEST(CompatibleSignsTable, ExactText) {
  const std::string first =
      "Овен: Стрелец, Лев, Водолей.Телец: Дева, Рак, Козерог.Близнецы: Водолей, Весы.Рак: Рыбы, "
      "Скорпион, Телец.Лев: Овен, Стрелец, Козерог.";
  const std::string second =
      "Дева: Козерог, Телец, Рыбы.Весы: Водолей, Близнецы.Скорпион: Рак, Рыбы.Стрелец: Овен, "
      "Лев.Козерог: Телец, Дева, Лев.Водолей: Весы, Близнецы, Овен.Рыбы: Рак, Скорпион, Дева.";
  // The sizes count one byte a letter, so they also catch a build that encodes the literals as
  // UTF-8.
  EXPECT_EQ(first.size(), 133u);
  EXPECT_EQ(second.size(), 172u);
  EXPECT_EQ(CompatibleSignsTable.size(), 305u);
  EXPECT_EQ(CompatibleSignsTable, first + second);
}

TEST(CompatibleSignsTable, RowsInSignOrderSymmetricWithoutSelf) {
  // One date inside each sign, in index order.
  const BirthDate inside[12] = {year{2000} / 4 / 1,  year{2000} / 5 / 1,  year{2000} / 6 / 1,
                                year{2000} / 7 / 1,  year{2000} / 8 / 1,  year{2000} / 9 / 1,
                                year{2000} / 10 / 1, year{2000} / 11 / 1, year{2000} / 12 / 1,
                                year{2000} / 1 / 1,  year{2000} / 2 / 1,  year{2000} / 3 / 1};
  std::vector<std::string> rows;
  std::string_view rest = CompatibleSignsTable;
  while (!rest.empty()) {
    const std::size_t point = rest.find('.');
    // Must end the test here: npos + 1 wraps to 0, so nothing would be removed and the loop would
    // never finish.
    ASSERT_NE(point, std::string_view::npos);
    rows.emplace_back(rest.substr(0, point + 1));
    rest.remove_prefix(point + 1);
  }
  // The checks below index rows by sign number, so a wrong count has to stop the test first.
  ASSERT_EQ(rows.size(), 12u);
  auto lists = [&](int a, int b) {  // b stands in a's row
    const std::string& row = rows[a];
    // The search starts behind the row's own name; otherwise every sign would seem to list itself.
    return row.find(SignNameOf(inside[b]), SignNameOf(inside[a]).size()) != std::string::npos;
  };
  for (int a = 0; a < 12; ++a) {
    EXPECT_EQ(rows[a].rfind(SignNameOf(inside[a]) + ": ", 0), 0u) << a;
    EXPECT_FALSE(lists(a, a)) << a;
    // Symmetry is what makes a couple's bonus the same whichever of the two is the user.
    for (int b = 0; b < 12; ++b) EXPECT_EQ(lists(a, b), lists(b, a)) << a << ' ' << b;
  }
}

TEST(CompatibilityVerdict, CouplesFromNamesToText) {
  for (const Couple& e : kCouples) {
    SCOPED_TRACE(std::string(e.userDate) + " " + e.partnerDate + " " + std::to_string(e.score));
    EXPECT_EQ(SignNameOf(Date(e.userDate)), e.userSign);
    EXPECT_EQ(SignNameOf(Date(e.partnerDate)), e.partnerSign);
    EXPECT_EQ(NameSum(e.user, e.partner), e.nameSum);
    // A plain sum ignores order, so swapping the names keeps the seed and the draw.
    EXPECT_EQ(NameSum(e.partner, e.user), e.nameSum);
    ScoreRandom random;
    random.SetState(e.nameSum);
    EXPECT_EQ(random.Draw(100), e.drawn);
    EXPECT_EQ(random.State(), e.state);
    EXPECT_EQ(TextFor(e.user, e.userDate, e.partner, e.partnerDate), Verdict(e.score, *e.band));
  }
}

TEST(CompatibilityVerdict, FirstCoupleLetterForLetter) {
  EXPECT_EQ(TextFor("Иван", "15.05.1985", "Мария", "03.09.1987"),
            "совместимость: 58%\r удачный союз\r(звёзды говорят да)");
  // Иван and Мария spelled out as Windows-1251 bytes, so the sums do not
  // rest on how the compiler encodes the literals.
  EXPECT_EQ(NameSum("\xC8\xE2\xE0\xED", ""), 887u);
  EXPECT_EQ(NameSum("", "\xCC\xE0\xF0\xE8\xFF"), 1155u);
}

// A zero seed is valid: the draw is 0 and the state moves on to 1, leaving 0 + 11 for two people
// of the same sign.
TEST(CompatibilityVerdict, EmptyNames) {
  EXPECT_EQ(NameSum("", ""), 0u);
  ScoreRandom random;
  random.SetState(0);
  EXPECT_EQ(random.Draw(100), 0u);
  EXPECT_EQ(random.State(), 1u);
  EXPECT_EQ(TextFor("", "10.04.1980", "", "10.04.1981"), Verdict(11, kFirstBand));
  // Овен and Стрелец are compatible; the years end alike.
  EXPECT_EQ(TextFor("", "10.04.1980", "", "02.12.1990"), Verdict(71, kSecondBand));
}

TEST(CompatibilityVerdict, ComputedHundredGivesTheThirdBand) {
  // "A" + ";" sums to 124, which draws 89: 89 + 11 = 100 with no bonus.
  EXPECT_EQ(TextFor("A", "15.05.1985", ";", "16.05.1985"), Verdict(100, kThirdBand));
  // "d" + "K" sums to 175, which draws 49: 49 + 11 + 40 = 100.
  EXPECT_EQ(TextFor("d", "10.04.1980", "K", "02.12.1982"), Verdict(100, kThirdBand));
}

TEST(CompatibilityVerdict, TwentyOnlyWithTheForty) {
  // Same last year digit but not compatible (the Олег row): no bonus.
  EXPECT_EQ(TextFor("Олег", "30.12.1975", "Ирина", "19.11.1975"), Verdict(81, kSecondBand));
  // Same sign: never a bonus, whatever the years.
  EXPECT_EQ(TextFor("Иван", "15.05.1985", "Ольга", "05.05.1985"), Verdict(84, kSecondBand));
}

TEST(CompatibilityVerdict, OnlyTheUsersRowIsRead) {
  // Близнецы lists Водолей: Андрей + Наталья draw 1, so 1 + 11 + 40.
  EXPECT_EQ(CompatibilityText("Близнецы", "Водолей", "Андрей", "Наталья", year{1980} / 6 / 21,
                              year{1982} / 1 / 25),
            Verdict(52, kSecondBand));
  // Близнецы doesn't list Овен, so the same names and draw give just 1 + 11.
  EXPECT_EQ(CompatibilityText("Близнецы", "Овен", "Андрей", "Наталья", year{1980} / 6 / 21,
                              year{1982} / 4 / 1),
            Verdict(12, kFirstBand));
}

// The dates cover a shared sign, compatible signs, and equal years without compatibility; none of
// them may alter the text.
TEST(CompatibilityVerdict, SpecialPairInEitherOrderAndAnyDates) {
  EXPECT_EQ(TextFor("Велтамир", "10.04.1980", "Лиорана", "10.04.1981"), kSpecial);
  EXPECT_EQ(TextFor("Лиорана", "15.05.1985", "Велтамир", "03.09.1987"), kSpecial);
  EXPECT_EQ(TextFor("Велтамир", "30.12.1975", "Лиорана", "19.11.1975"), kSpecial);
}

TEST(CompatibilityVerdict, SpecialPairNearMisses) {
  // Each near miss sums to 3462, which draws 63: both Овен, so 74.
  const std::string computed = Verdict(74, kSecondBand);
  // In Windows-1251 a small letter is 32 above its capital, and a space is 32 too, so either
  // change lifts the pair's sum from 3430 to 3462.
  EXPECT_EQ(TextFor("велтамир", "10.04.1980", "Лиорана", "10.04.1981"), computed);
  EXPECT_EQ(TextFor("Велтамир ", "10.04.1980", "Лиорана", "10.04.1981"), computed);
  EXPECT_EQ(TextFor("Лиорана", "10.04.1980", "велтамир", "10.04.1981"), computed);
  EXPECT_EQ(TextFor("Лиорана ", "10.04.1980", "Велтамир", "10.04.1981"), computed);
}
