#pragma once
// Where a forecast gets the love horoscope page of a sign.

#include <string>

class HoroscopePageSource {
 public:
  virtual ~HoroscopePageSource() = default;
  // The page body byte for byte, or an empty text for any failure. Never throws.
  virtual std::string FetchHoroscopePage(const std::string& pageName) = 0;
};
