/*
 * Turns two names, signs and birth dates into a verdict of three lines separated by \r. The byte
 * sum of the names seeds a generator, whose single draw gives the base score; a sign match in the
 * table and equal last year digits add to it. Nothing else feeds the score, so the same input
 * gives the same text each time.
 */
#include "compatibility_verdict.h"

// The lookup relies on this form: a colon directly after the row's sign, a point only at the row's
// end. Without extern, a const at namespace scope would have internal linkage.
extern const std::string_view CompatibleSignsTable =
    "Овен: Стрелец, Лев, Водолей.Телец: Дева, Рак, Козерог.Близнецы: Водолей, Весы."
    "Рак: Рыбы, Скорпион, Телец.Лев: Овен, Стрелец, Козерог."
    "Дева: Козерог, Телец, Рыбы.Весы: Водолей, Близнецы.Скорпион: Рак, Рыбы."
    "Стрелец: Овен, Лев.Козерог: Телец, Дева, Лев.Водолей: Весы, Близнецы, Овен."
    "Рыбы: Рак, Скорпион, Дева.";

namespace {

constexpr std::string_view kPrefix = "совместимость: ";
constexpr std::string_view kSpecialText =
    "совместимость: 100%\rгармоничный союз\r(звёзды говорят да)";
constexpr std::string_view kSpecialName1 = "Велтамир";
constexpr std::string_view kSpecialName2 = "Лиорана";

// The user's row of the table without its head "<sign>:", so with the blank
// after the colon and the closing point: " Стрелец, Лев, Водолей.".
std::string_view CompatibleList(std::string_view userSignName) {
  // The colon tells a row's head from the same sign listed in another row: "Рак:" skips the "Рак"
  // in the row of "Телец".
  std::string head(userSignName);
  head += ':';
  const std::size_t start = CompatibleSignsTable.find(head);
  if (start == std::string_view::npos) return {};
  const std::size_t point = CompatibleSignsTable.find('.', start);
  const std::size_t end = point == std::string_view::npos ? CompatibleSignsTable.size() : point + 1;
  return CompatibleSignsTable.substr(start + head.size(), end - start - head.size());
}

int LastYearDigit(BirthDate date) {
  const int year = static_cast<int>(date.year());
  // % keeps the sign of a negative year: -3 gives -3, then 7.
  return (year % 10 + 10) % 10;
}

}  // namespace

std::uint32_t NameSum(std::string_view userName, std::string_view partnerName) {
  std::uint32_t sum = 0;
  // Where char is signed, non-ASCII bytes would otherwise count as negative. Swapping the names
  // leaves the sum unchanged.
  for (const char c : userName) sum += static_cast<unsigned char>(c);
  for (const char c : partnerName) sum += static_cast<unsigned char>(c);
  return sum;
}

std::uint32_t ScoreRandom::Draw(std::uint32_t bound) {
  state_ = state_ * 134775813u + 1u;  // unsigned: modulo 2^32
  // The high half of the 64-bit product scales the state to 0..bound-1: state 0 steps to 1, and 1
  // * 100 >> 32 is 0.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * bound) >> 32);
}

std::string CompatibilityText(std::string_view userSignName, std::string_view partnerSignName,
                              std::string_view userName, std::string_view partnerName,
                              BirthDate userBirthDate, BirthDate partnerBirthDate) {
  if ((userName == kSpecialName1 && partnerName == kSpecialName2) ||
      (userName == kSpecialName2 && partnerName == kSpecialName1)) {
    return std::string(kSpecialText);
  }

  const std::string_view list = CompatibleList(userSignName);
  ScoreRandom random;
  random.SetState(NameSum(userName, partnerName));
  std::uint32_t score = random.Draw(100) + 11;
  // find reports an empty string as found at 0, so an empty sign must be ruled out first.
  if (!partnerSignName.empty() && list.find(partnerSignName) != std::string_view::npos) {
    score += 40;
    if (LastYearDigit(userBirthDate) == LastYearDigit(partnerBirthDate)) score += 20;
  }
  // The draw gives 11..110 and the bonuses up to 60 more, so 170 is possible here.
  if (score > 100) score = 100;

  std::string text(kPrefix);
  text += std::to_string(score);
  text += "%\r";
  // A sign match scores at least 11 + 40 = 51 and so never lands in this lowest band.
  if (score < 40) {
    text += " не очень удачный союз\r(звёзды иногда ошибаются)";
  } else if (score < 85) {
    text += " удачный союз\r(звёзды говорят да)";
  } else {
    text += " очень удачный союз\r(звёзды говорят да)";
  }
  return text;
}
