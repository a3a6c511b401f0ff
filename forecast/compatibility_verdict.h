#pragma once
// The compatibility verdict: a percentage seeded from the two names, raised
// for compatible signs and matching birth-year digits, with a judgement.

#include <cstdint>
#include <string>
#include <string_view>

#include "birth_date.h"

// One row per sign in sign order: "Овен: Стрелец, Лев, Водолей." and so on.
extern const std::string_view CompatibleSignsTable;

// Sum of the unsigned Windows-1251 codes of both names.
std::uint32_t NameSum(std::string_view userName, std::string_view partnerName);

// Linear congruential generator with one 32-bit state.
class ScoreRandom {
 public:
  void SetState(std::uint32_t state) { state_ = state; }
  std::uint32_t State() const { return state_; }
  // Advances the state and gives a number below bound.
  std::uint32_t Draw(std::uint32_t bound);

 private:
  std::uint32_t state_ = 0;
};

// Three lines separated by CR: percentage, judgement, what the stars say.
std::string CompatibilityText(std::string_view userSignName, std::string_view partnerSignName,
                              std::string_view userName, std::string_view partnerName,
                              BirthDate userBirthDate, BirthDate partnerBirthDate);
