#include "zodiac_calendar.h"

#include <array>

namespace {

// A day of the year as month * 100 + day, so that dates compare in calendar
// order whatever the year.
constexpr int MonthDay(unsigned month, unsigned day) { return static_cast<int>(month * 100 + day); }

struct SignRow {
  const char* name;      // Windows-1251, as the user sees it and the verdict table keys it
  const char* pageName;  // ASCII
  int firstDay;          // MonthDay, both bounds included
  int lastDay;           // below firstDay only for Capricorn, across the year end
};

// The whole calendar, in ZodiacSign order.
constexpr std::array<SignRow, 12> kSigns{{
    {"Овен", "aries.html", MonthDay(3, 20), MonthDay(4, 19)},
    {"Телец", "taurus.html", MonthDay(4, 20), MonthDay(5, 20)},
    {"Близнецы", "gemini.html", MonthDay(5, 21), MonthDay(6, 21)},
    {"Рак", "cancer.html", MonthDay(6, 22), MonthDay(7, 22)},
    {"Лев", "leo.html", MonthDay(7, 23), MonthDay(8, 22)},
    {"Дева", "virgo.html", MonthDay(8, 23), MonthDay(9, 22)},
    {"Весы", "libra.html", MonthDay(9, 23), MonthDay(10, 22)},
    {"Скорпион", "scorpio.html", MonthDay(10, 23), MonthDay(11, 21)},
    {"Стрелец", "sagittarius.html", MonthDay(11, 22), MonthDay(12, 21)},
    {"Козерог", "capricorn.html", MonthDay(12, 22), MonthDay(1, 20)},
    {"Водолей", "aquarius.html", MonthDay(1, 21), MonthDay(2, 18)},
    {"Рыбы", "pisces.html", MonthDay(2, 19), MonthDay(3, 19)},
}};

}  // namespace

ZodiacSign SignOf(BirthDate birthDate) {
  // Only day and month count (the year is as good as 2000). The rows are
  // tested in index order; every month/day value, even one that is not a
  // real date, falls into exactly one row.
  const int day = MonthDay(static_cast<unsigned>(birthDate.month()),
                           static_cast<unsigned>(birthDate.day()));
  for (std::size_t i = 0; i < kSigns.size(); ++i) {
    const SignRow& row = kSigns[i];
    const bool inside = row.firstDay <= row.lastDay
                            ? row.firstDay <= day && day <= row.lastDay
                            : day >= row.firstDay || day <= row.lastDay;
    if (inside) return static_cast<ZodiacSign>(i);
  }
  return ZodiacSign::Capricorn;  // not reached: the rows cover every value
}

std::string SignNameOf(BirthDate birthDate) {
  return kSigns[static_cast<std::size_t>(SignOf(birthDate))].name;
}

std::string SignPageName(ZodiacSign sign) {
  return kSigns[static_cast<std::size_t>(sign)].pageName;
}

std::string PairLine(std::string_view userName, std::string_view userSignName,
                     std::string_view partnerName, std::string_view partnerSignName) {
  std::string line;
  line.reserve(userName.size() + userSignName.size() + partnerName.size() +
               partnerSignName.size() + 7);
  line.append(userName).append("(").append(userSignName).append(") и ");
  line.append(partnerName).append("(").append(partnerSignName).append(")");
  return line;
}
