#pragma once
// The zodiac calendar: which sign a birth date falls in, the sign's Russian
// name and horoscope page, and the pair line shown under a forecast.

#include <string>
#include <string_view>

#include "birth_date.h"

// Index of a sign in the fixed order Aries (0) to Pisces (11).
enum class ZodiacSign : int {
  Aries, Taurus, Gemini, Cancer, Leo, Virgo,
  Libra, Scorpio, Sagittarius, Capricorn, Aquarius, Pisces
};

// The sign of a birth date: day and month alone decide it.
ZodiacSign SignOf(BirthDate birthDate);

// Russian name of the sign of a birth date, Windows-1251 ("Овен").
std::string SignNameOf(BirthDate birthDate);

// Horoscope page of a sign ("aries.html").
std::string SignPageName(ZodiacSign sign);

// "Иван(Телец) и Мария(Дева)": names as typed, nothing trimmed.
std::string PairLine(std::string_view userName, std::string_view userSignName,
                     std::string_view partnerName, std::string_view partnerSignName);
