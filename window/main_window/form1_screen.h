#pragma once
// Form1's table of what is on its screen: which element has which place.

#include <cstddef>

#include "controls/screen_table.h"

// The elements by their place in the table: the ones a user reads or works
// in reading order (top to bottom, left to right), the pictures and frames
// among them where they lie.
enum class Form1Element : std::size_t {
  BackgroundPicture,
  LogoPicture,
  Title,
  Subtitle,
  VersionLine,
  UserCaption,
  UserFrame,
  UserNameField,
  UserBirthDatePicker,
  PartnerCaption,
  PartnerFrame,
  PartnerNameField,
  PartnerBirthDatePicker,
  ForecastButton,
  ForecastButtonFace,
  InfoText,
  PairLine,
  Verdict,
  HomePageLink,
  Count
};

inline std::size_t PlaceOf(Form1Element element) { return static_cast<std::size_t>(element); }

inline const ScreenElement& ElementOf(const ScreenTable& screen, Form1Element element) {
  return screen.elements[PlaceOf(element)];
}
