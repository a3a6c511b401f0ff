/*
 * Carries one forecast from the typed inputs to the window's texts: check the names, show a
 * waiting text, fetch the page, then fill in the horoscope, pair line and verdict.
 */
#include "forecast_run.h"

#include "compatibility_verdict.h"
#include "text_extraction.h"
#include "zodiac_calendar.h"

namespace {

const std::string kWaitingText = "Подождите, пожалуйста, идёт загрузка и анализ данных...";
const std::string kMissingInputText =
    "Не полностью введены исходные данные для прогноза!\r"
    "Обязательно укажите своё имя и имя избраницы или избраника.";
const std::string kMissingInputCaption = "ZLuna";
const std::string kNoConnectionText =
    "Отсутствует подключение к Интернет или нет связи с сервером!\r"
    "Подключитесь к Интернет и попробуйте ещё раз!";
const std::string kNoConnectionCaption = "Zluna";  // sic: small l, unlike the other caption

}  // namespace

void RunForecast(const ForecastInput& input, ForecastView& view, HoroscopePageSource& pages) {
  // Only a zero-length name stops the run, before the view's texts or visibility change; a single
  // space passes.
  if (input.UserName.empty() || input.PartnerName.empty()) {
    view.ShowInformation(kMissingInputText, kMissingInputCaption);
    return;
  }
  // Must be read before the waiting text overwrites it, because a failed fetch puts it back.
  const std::string keptInfoText = view.InfoText();
  view.SetInfoText(kWaitingText);
  view.SetResultsVisible(false);
  view.ProcessPendingEvents();

  // The user's sign alone picks the page: 20 April gives 420, Taurus, so taurus.html.
  const std::string body = pages.FetchHoroscopePage(SignPageName(SignOf(input.UserBirthDate)));
  // Empty stands for any failure; the results hidden above stay hidden.
  if (body.empty()) {
    view.SetInfoText(keptInfoText);
    view.ShowInformation(kNoConnectionText, kNoConnectionCaption);
    return;
  }
  view.SetInfoText(ExtractHoroscopeText(body));

  const std::string userSignName = SignNameOf(input.UserBirthDate);
  const std::string partnerSignName = SignNameOf(input.PartnerBirthDate);
  view.SetPairText(PairLine(input.UserName, userSignName, input.PartnerName, partnerSignName));
  view.SetVerdictText(CompatibilityText(userSignName, partnerSignName, input.UserName,
                                        input.PartnerName, input.UserBirthDate,
                                        input.PartnerBirthDate));
  // Comes last, so the labels appear with this run's texts already set.
  view.SetResultsVisible(true);
}
