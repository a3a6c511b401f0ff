#pragma once
// One forecast from the four inputs to the texts in the window. The run
// drives the window only through ForecastView and gets the horoscope page
// from the source its caller hands it, so it runs without a real window.

#include <string>

#include "birth_date.h"
#include "horoscope_page_source.h"

struct ForecastInput {
  std::string UserName;
  BirthDate UserBirthDate;
  std::string PartnerName;
  BirthDate PartnerBirthDate;
};

// The window operations a forecast run uses. Texts are Windows-1251; a CR
// (code 13) in them is a line break.
class ForecastView {
 public:
  virtual ~ForecastView() = default;
  virtual std::string InfoText() = 0;
  virtual void SetInfoText(const std::string& text) = 0;
  virtual void SetPairText(const std::string& text) = 0;
  virtual void SetVerdictText(const std::string& text) = 0;
  // Pair line label first, then the verdict label.
  virtual void SetResultsVisible(bool visible) = 0;
  // Handles the events already waiting and returns without waiting for more.
  virtual void ProcessPendingEvents() = 0;
  // A modal information box with one OK button, owned by the window.
  virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
};

void RunForecast(const ForecastInput& input, ForecastView& view, HoroscopePageSource& pages);
