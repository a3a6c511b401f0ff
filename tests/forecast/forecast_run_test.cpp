/*
 * Runs the whole forecast against a recording view and a page source with a fixed answer, and
 * compares the exact sequence of calls. A run reads the current text, shows a waiting text, hides
 * the results and lets the window catch up. It then either fills in horoscope, pair and verdict
 * and shows them, or puts the old text back and reports a missing connection. Empty names end the
 * run before any of this. The expected sequences are built by two helpers that the tests share.
 */
#include "forecast_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono;

namespace {

const std::string kWaiting = "Подождите, пожалуйста, идёт загрузка и анализ данных...";
const std::string kMissingInput =
    "Не полностью введены исходные данные для прогноза!\rОбязательно укажите своё имя и имя "
    "избраницы или избраника.";
const std::string kNoConnection =
    "Отсутствует подключение к Интернет или нет связи с сервером!\rПодключитесь к Интернет и "
    "попробуйте ещё раз!";
const std::string kStartText = "Стартовый текст";
// The horoscope starts behind the marker and loses its tags, which leaves kHoroscope: neither the
// x before the marker nor the p tags may appear.
const std::string kPage = "<html>x begin-->Любовь<p> ждёт.</p></html>";
const std::string kHoroscope = "Любовь ждёт.";
const std::string kPair = "Иван(Телец) и Мария(Дева)";
const std::string kVerdict = "совместимость: 58%\r удачный союз\r(звёзды говорят да)";

// Records every call with its arguments and keeps what a window would show.
class FakeView : public ForecastView {
 public:
  // Order matters as much as content, since the tests compare this list as a whole. Fetches are
  // not in it; FakePages keeps those separately.
  std::vector<std::string> calls;
  std::string info = kStartText, pair, verdict;
  bool visible = false;

  // Reading is recorded too, because the run has to take the old text before it writes the waiting
  // text over it.
  std::string InfoText() override {
    calls.push_back("InfoText");
    return info;
  }
  void SetInfoText(const std::string& text) override {
    calls.push_back("SetInfoText|" + text);
    // Stored as well as recorded, so a second run on the same view reads what the first one left
    // there.
    info = text;
  }
  void SetPairText(const std::string& text) override {
    calls.push_back("SetPairText|" + text);
    pair = text;
  }
  void SetVerdictText(const std::string& text) override {
    calls.push_back("SetVerdictText|" + text);
    verdict = text;
  }
  void SetResultsVisible(bool v) override {
    calls.push_back(v ? "SetResultsVisible|true" : "SetResultsVisible|false");
    visible = v;
  }
  void ProcessPendingEvents() override { calls.push_back("ProcessPendingEvents"); }
  void ShowInformation(const std::string& text, const std::string& caption) override {
    calls.push_back("ShowInformation|" + text + "|" + caption);
  }
};

class FakePages : public HoroscopePageSource {
 public:
  // The same body answers each request. An empty one plays the failed download.
  explicit FakePages(std::string body) : body_(std::move(body)) {}
  std::vector<std::string> requested;
  std::string FetchHoroscopePage(const std::string& pageName) override {
    requested.push_back(pageName);
    return body_;
  }

 private:
  std::string body_;
};

ForecastInput IvanAndMaria() {
  return {"Иван", year{1985} / 5 / 15, "Мария", year{1987} / 9 / 3};
}

// The pair and verdict are those of IvanAndMaria, so this list fits only runs with that input.
std::vector<std::string> SuccessCalls(const std::string& horoscope) {
  return {"InfoText",
          "SetInfoText|" + kWaiting,
          "SetResultsVisible|false",
          "ProcessPendingEvents",
          "SetInfoText|" + horoscope,
          "SetPairText|" + kPair,
          "SetVerdictText|" + kVerdict,
          "SetResultsVisible|true"};
}

// Shares its first four calls with SuccessCalls. The results were hidden by then and are not shown
// again, and the saved text returns before the message appears. The caption is compared letter for
// letter and differs in case from the one for missing input.
std::vector<std::string> FailedCalls(const std::string& kept) {
  return {"InfoText",
          "SetInfoText|" + kWaiting,
          "SetResultsVisible|false",
          "ProcessPendingEvents",
          "SetInfoText|" + kept,
          "ShowInformation|" + kNoConnection + "|Zluna"};
}

}  // namespace

TEST(ForecastRun, SuccessMakesExactlyTheseCalls) {
  FakeView view;
  FakePages pages(kPage);
  RunForecast(IvanAndMaria(), view, pages);
  EXPECT_EQ(view.calls, SuccessCalls(kHoroscope));
  EXPECT_EQ(pages.requested, std::vector<std::string>{"taurus.html"});
  EXPECT_TRUE(view.visible);
}

TEST(ForecastRun, FailedDownloadRestoresTheTextAndTellsOfNoConnection) {
  FakeView view;
  FakePages pages("");  // every failure and an empty page look alike
  RunForecast(IvanAndMaria(), view, pages);
  EXPECT_EQ(view.calls, FailedCalls(kStartText));
  EXPECT_EQ(pages.requested, std::vector<std::string>{"taurus.html"});
  EXPECT_EQ(view.info, kStartText);
  // The view also starts out hidden, so it is the call list above that proves the hiding.
  EXPECT_FALSE(view.visible);
}

TEST(ForecastRun, EmptyNamesOnlyShowTheMissingInputMessage) {
  // A single call is expected: the text is not even read, so nothing has to be restored
  // afterwards.
  const std::vector<std::string> onlyMessage{"ShowInformation|" + kMissingInput + "|ZLuna"};
  for (const auto& [user, partner] : std::vector<std::pair<std::string, std::string>>{
           {"", "Мария"}, {"Иван", ""}, {"", ""}}) {
    ForecastInput input = IvanAndMaria();
    input.UserName = user;
    input.PartnerName = partner;
    FakeView view;
    FakePages pages(kPage);
    RunForecast(input, view, pages);
    EXPECT_EQ(view.calls, onlyMessage) << '"' << user << "\" \"" << partner << '"';
    EXPECT_TRUE(pages.requested.empty());
    EXPECT_EQ(view.info, kStartText);
  }
}

TEST(ForecastRun, BlankOnlyNameIsNotEmpty) {
  ForecastInput input = IvanAndMaria();
  // One blank counts as a name and passes through untrimmed, which shows as the blank before the
  // bracket in the pair text.
  input.UserName.assign(1, ' ');
  FakeView view;
  FakePages pages(kPage);
  RunForecast(input, view, pages);
  // Has to stop the test on a shorter list, because the lines below index into it.
  ASSERT_EQ(view.calls.size(), 8u);
  EXPECT_EQ(view.calls[5], "SetPairText| (Телец) и Мария(Дева)");
  EXPECT_EQ(view.calls[7], "SetResultsVisible|true");
  EXPECT_EQ(pages.requested.size(), 1u);
}

TEST(ForecastRun, OnlyTheUsersDateChoosesThePage) {
  struct Case {
    BirthDate user, partner;
    const char* page;
  };
  // The first two cases change only the partner and keep the page. The third changes the user and
  // gets another page for the same partner as the first.
  for (const Case& c : {Case{year{1985} / 5 / 15, year{1987} / 9 / 3, "taurus.html"},
                        Case{year{1985} / 5 / 15, year{1990} / 1 / 10, "taurus.html"},
                        Case{year{1990} / 1 / 10, year{1987} / 9 / 3, "capricorn.html"},
                        Case{year{1984} / 2 / 29, year{1985} / 5 / 15, "pisces.html"},
                        Case{year{1984} / 2 / 29, year{1984} / 2 / 29, "pisces.html"}}) {
    FakeView view;
    FakePages pages(kPage);
    RunForecast({"Иван", c.user, "Мария", c.partner}, view, pages);
    EXPECT_EQ(pages.requested, std::vector<std::string>{c.page}) << BirthDateText(c.user);
  }
}

TEST(ForecastRun, FailedRunAfterASuccessfulOneBringsBackTheHoroscope) {
  FakeView view;
  FakePages good(kPage);
  RunForecast(IvanAndMaria(), view, good);
  // Clears the record but not the shown texts, so the second run starts with the horoscope on
  // display and has to bring that back, not the start text.
  view.calls.clear();
  FakePages bad("");
  RunForecast(IvanAndMaria(), view, bad);
  EXPECT_EQ(view.calls, FailedCalls(kHoroscope));
  EXPECT_EQ(view.info, kHoroscope);
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(view.pair, kPair);  // the earlier texts stay, hidden
  EXPECT_EQ(view.verdict, kVerdict);
}

TEST(ForecastRun, PageWithoutTheMarkerStillCountsAsSuccess) {
  FakeView view;
  // Success depends on the body not being empty. Here nothing can be cut out, so the horoscope is
  // empty, yet pair and verdict are still shown.
  FakePages pages("<html>no horoscope here</html>");
  RunForecast(IvanAndMaria(), view, pages);
  EXPECT_EQ(view.calls, SuccessCalls(""));  // an empty text is shown like any other
  EXPECT_TRUE(view.visible);
}
