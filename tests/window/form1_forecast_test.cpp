// Whole forecasts through the window: a click on the forecast button with
// the four inputs, once against the sample site served by the test nginx and
// otherwise against pages the test gives, and the two information messages,
// caught as the user would see them.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "form_test_support.h"
#include "horoscope_fetch.h"
#include "program/fetched_pages.h"
#include "scripted_server.h"
#include "text_extraction.h"

namespace {

using namespace std::chrono;

constexpr POINT kForecastButton{440, 170};

const std::string kMissingInput =
    "Не полностью введены исходные данные для прогноза!\r"
    "Обязательно укажите своё имя и имя избраницы или избраника.";
const std::string kNoConnection =
    "Отсутствует подключение к Интернет или нет связи с сервером!\r"
    "Подключитесь к Интернет и попробуйте ещё раз!";

int WhitePixelsIn(const Rendering& picture, RECT area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF p = picture.At(x, y);
      if (GetRValue(p) > 230 && GetGValue(p) > 230 && GetBValue(p) > 230) ++count;
    }
  }
  return count;
}

void EnterCouple(TForm1& form, const std::string& user, BirthDate userDate,
                 const std::string& partner, BirthDate partnerDate) {
  FieldOf(form, Form1Element::UserNameField).SetText(user);
  PickerOf(form, Form1Element::UserBirthDatePicker).SetDate(userDate);
  FieldOf(form, Form1Element::PartnerNameField).SetText(partner);
  PickerOf(form, Form1Element::PartnerBirthDatePicker).SetDate(partnerDate);
}

constexpr BirthDate kIvanBorn{year{1985}, May, day{15}};
constexpr BirthDate kMariaBorn{year{1987}, September, day{3}};

TEST(Form1Forecast, AClickShowsTheHoroscopeThePairLineAndTheVerdict) {
  ASSERT_FALSE(SampleSiteAddress().empty()) << "ORVESSA_NGINX_ADDRESS is not set";
  auto form = MakeShownForm(std::make_unique<FetchedPages>(SampleSiteAddress()));
  EnterCouple(*form, "Иван", kIvanBorn, "Мария", kMariaBorn);
  const RECT pairArea = BoundsOf(*form, Form1Element::PairLine);
  const RECT verdictArea = BoundsOf(*form, Form1Element::Verdict);
  ASSERT_EQ(WhitePixelsIn(Rendering::OfScreen(*form), pairArea), 0);

  MessageBoxCatcher boxes;
  ClickAt(*form, kForecastButton);
  MovePointerToScreen(*form, POINT{1, 1});

  // The user's sign is Taurus: its page, cut as the program cuts it.
  HoroscopeFetch independent(SampleSiteAddress());
  const std::string horoscope = ExtractHoroscopeText(independent.FetchHoroscopePage("taurus.html"));
  ASSERT_FALSE(horoscope.empty());
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(form->InfoText(), horoscope);
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "Иван(Телец) и Мария(Дева)");
  EXPECT_EQ(NameOf(*form, Form1Element::Verdict), "совместимость: 58%\r удачный союз\r(звёзды говорят да)");
  EXPECT_TRUE(Shows(*form, Form1Element::PairLine));
  EXPECT_TRUE(Shows(*form, Form1Element::Verdict));

  const Rendering shown = Rendering::OfScreen(*form);
  EXPECT_GT(WhitePixelsIn(shown, pairArea), 30) << "the pair line is not on the screen";
  EXPECT_GT(WhitePixelsIn(shown, verdictArea), 30) << "the verdict is not on the screen";
}

struct MissingNames {
  const char* user;
  const char* partner;
};

TEST(Form1Forecast, AMissingNameAsksForTheNamesAndChangesNothing) {
  for (const MissingNames& names : {MissingNames{"", "Мария"}, MissingNames{"Иван", ""},
                                    MissingNames{"", ""}}) {
    SCOPED_TRACE(std::string(names.user) + "/" + names.partner);
    auto pages = std::make_unique<FakePages>();
    const FakePages& asked = *pages;
    auto form = MakeShownForm(std::move(pages));
    EnterCouple(*form, names.user, kIvanBorn, names.partner, kMariaBorn);
    const std::string info = form->InfoText();
    MessageBoxCatcher boxes;
    ClickAt(*form, kForecastButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const CaughtBox& box = boxes.Boxes()[0];
    EXPECT_EQ(box.Text, kMissingInput);
    EXPECT_EQ(box.Caption, "ZLuna");
    EXPECT_EQ(box.Owner, form->Handle());
    EXPECT_FALSE(box.OwnerEnabled) << "the window stays usable under the box";
    EXPECT_TRUE(box.HasInformationIcon);
    EXPECT_EQ(box.Buttons, 1);
    EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "the window stays disabled after the box";
    EXPECT_EQ(form->InfoText(), info);
    EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "");
    EXPECT_TRUE(Shows(*form, Form1Element::PairLine));
    EXPECT_TRUE(Shows(*form, Form1Element::Verdict));
    EXPECT_TRUE(asked.Requested.empty()) << "a page was fetched";
    MovePointerToScreen(*form, POINT{1, 1});
  }
}

TEST(Form1Forecast, APageFromTheSourceShowsAsTheHoroscope) {
  auto form = MakeShownForm(std::make_unique<FakePages>(std::map<std::string, std::string>{
      {"virgo.html", "<html>begin--><p>Звёзды &amp; Луна</p><p>вторая</html>"}}));
  EnterCouple(*form, "Мария", kMariaBorn, "Иван", kIvanBorn);
  MessageBoxCatcher boxes;
  ClickAt(*form, kForecastButton);
  MovePointerToScreen(*form, POINT{1, 1});
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(form->InfoText(), ExtractHoroscopeText("begin--><p>Звёзды &amp; Луна</p><p>вторая"));
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "Мария(Дева) и Иван(Телец)");
}

TEST(Form1Forecast, NoServerGivesTheNoConnectionMessageAndHidesTheResults) {
  // Pages that all fail, as they do when no server answers.
  auto form = MakeShownForm();
  // A name of blanks alone is a name: the run goes on to the download.
  EnterCouple(*form, "  ", kIvanBorn, "Мария", kMariaBorn);
  const std::string info = form->InfoText();
  MessageBoxCatcher boxes;
  ClickAt(*form, kForecastButton);
  MovePointerToScreen(*form, POINT{1, 1});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const CaughtBox& box = boxes.Boxes()[0];
  EXPECT_EQ(box.Text, kNoConnection);
  EXPECT_EQ(box.Caption, "Zluna");
  EXPECT_EQ(box.Owner, form->Handle());
  EXPECT_FALSE(box.OwnerEnabled);
  EXPECT_TRUE(box.HasInformationIcon);
  EXPECT_EQ(form->InfoText(), info);
  EXPECT_FALSE(Shows(*form, Form1Element::PairLine));
  EXPECT_FALSE(Shows(*form, Form1Element::Verdict));
}

TEST(Form1Forecast, EnterInANameFieldStartsNoForecast) {
  auto form = MakeShownForm();
  MessageBoxCatcher boxes;
  ASSERT_EQ(GetFocus(), ControlOf(*form, Form1Element::UserNameField));
  PressKey(*form, VK_RETURN);
  PressKey(*form, VK_SPACE);
  PressKey(*form, VK_ESCAPE);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "");
}

TEST(Form1Forecast, ProcessPendingEventsPaintsWhatChangedSoFar) {
  auto form = MakeShownForm();
  const RECT info = BoundsOf(*form, Form1Element::InfoText);
  ASSERT_GT(WhitePixelsIn(Rendering::OfScreen(*form), info), 200);
  form->SetInfoText("");
  form->ProcessPendingEvents();
  // Straight from the screen, with no further turn of the event loop.
  EXPECT_EQ(WhitePixelsIn(Rendering::OfScreenNow(*form), info), 0);
  form->SetInfoText("Подождите, пожалуйста, идёт загрузка и анализ данных...");
  form->ProcessPendingEvents();
  EXPECT_GT(WhitePixelsIn(Rendering::OfScreenNow(*form), info), 50);
}

TEST(Form1Forecast, ResultLabelsShowAndHideOnTheScreen) {
  auto form = MakeShownForm();
  form->SetPairText("Иван(Телец) и Мария(Дева)");
  form->SetVerdictText("совместимость: 58%\r удачный союз\r(звёзды говорят да)");
  const RECT pair = BoundsOf(*form, Form1Element::PairLine);
  const RECT verdict = BoundsOf(*form, Form1Element::Verdict);
  EXPECT_GT(WhitePixelsIn(Rendering::OfScreen(*form), pair), 30);
  EXPECT_GT(WhitePixelsIn(Rendering::OfScreen(*form), verdict), 30);
  form->SetResultsVisible(false);
  EXPECT_FALSE(Shows(*form, Form1Element::PairLine));
  EXPECT_FALSE(Shows(*form, Form1Element::Verdict));
  EXPECT_EQ(WhitePixelsIn(Rendering::OfScreen(*form), pair), 0);
  EXPECT_EQ(WhitePixelsIn(Rendering::OfScreen(*form), verdict), 0);
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "Иван(Телец) и Мария(Дева)");
  form->SetResultsVisible(true);
  EXPECT_GT(WhitePixelsIn(Rendering::OfScreen(*form), pair), 30);
}

TEST(Form1Forecast, ShowInformationIsABoxOwnedByTheWindowWhichItDisables) {
  auto form = MakeShownForm();
  MessageBoxCatcher boxes;
  form->ShowInformation("Первая строка\rвторая", "ZLuna");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Первая строка\rвторая");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "ZLuna");
  EXPECT_EQ(boxes.Boxes()[0].Owner, form->Handle());
  EXPECT_FALSE(boxes.Boxes()[0].OwnerEnabled);
  EXPECT_TRUE(boxes.Boxes()[0].HasInformationIcon);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST(Form1Forecast, ACloseWaitingDuringARunEndsItQuietly) {
  auto form = MakeShownForm();
  FieldOf(*form, Form1Element::UserNameField).SetText("Иван");
  FieldOf(*form, Form1Element::PartnerNameField).SetText("Мария");
  MessageBoxCatcher boxes;
  // The user closes the window just as the run begins: the close waits in
  // the queue and is handled by the run's one pass over the waiting events.
  PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
  form->OnForecastButtonClick();
  EXPECT_EQ(form->Handle(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty()) << "a box for a window that is gone";
}

// A click on the forecast button as the system queues it: a press and a
// release, waiting for the loop to take them.
void QueueClick(TForm1& form, POINT clientPoint) {
  const LPARAM where = MAKELPARAM(clientPoint.x, clientPoint.y);
  PostMessageW(form.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(form.Handle(), WM_LBUTTONUP, 0, where);
}

// Pages whose first fetch succeeds and whose later ones fail, as from a
// server that drops the second request; each fetch notes what the window
// showed as it began.
class FirstPageOnly : public HoroscopePageSource {
 public:
  struct Seen {
    std::string info, pair;
    bool resultsVisible;
  };
  std::string FetchHoroscopePage(const std::string&) override {
    seen.push_back({form->InfoText(), NameOf(*form, Form1Element::PairLine), Shows(*form, Form1Element::PairLine)});
    return seen.size() == 1 ? "begin--><p>Звёзды &amp; Луна</p>" : "";
  }
  TForm1* form = nullptr;
  std::vector<Seen> seen;
};

TEST(Form1Forecast, TwoClicksWaitingInTheQueueGiveTwoRunsOneAfterTheOther) {
  auto pages = std::make_unique<FirstPageOnly>();
  FirstPageOnly& source = *pages;
  auto form = MakeShownForm(std::move(pages));
  source.form = form.get();
  EnterCouple(*form, "Иван", kIvanBorn, "Мария", kMariaBorn);
  const std::string waiting = "Подождите, пожалуйста, идёт загрузка и анализ данных...";
  const std::string horoscope = ExtractHoroscopeText("begin--><p>Звёзды &amp; Луна</p>");
  MessageBoxCatcher boxes;
  // The second click is still in the queue when the first run handles its
  // pending events.
  QueueClick(*form, kForecastButton);
  QueueClick(*form, kForecastButton);
  ASSERT_TRUE(RunUntil(*form, [&] { return source.seen.size() == 2 && boxes.Boxes().size() == 1; }));
  RunUntilIdle(*form);
  EXPECT_EQ(source.seen.size(), 2u);
  // The second run began once the first had shown all of its result.
  ASSERT_EQ(source.seen.size(), 2u);
  EXPECT_EQ(source.seen[0].info, waiting);
  EXPECT_EQ(source.seen[1].info, waiting);
  EXPECT_EQ(source.seen[1].pair, "Иван(Телец) и Мария(Дева)");
  EXPECT_FALSE(source.seen[1].resultsVisible);
  // Its failure brings back the first run's horoscope, not the starting text.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, kNoConnection);
  EXPECT_EQ(form->InfoText(), horoscope);
  EXPECT_FALSE(Shows(*form, Form1Element::PairLine));
  EXPECT_FALSE(Shows(*form, Form1Element::Verdict));
  EXPECT_EQ(NameOf(*form, Form1Element::Verdict), "совместимость: 58%\r удачный союз\r(звёзды говорят да)");
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST(Form1Forecast, ACloseQueuedBehindTheClickAsksTheServerNothingAndEndsAtOnce) {
  // A server that takes the request and never answers: a download would
  // hold the program until the fetch's bound.
  ScriptedServer server(ScriptedServer::EveryConnection{}, {ExpectRequest(), Pause(seconds(60))});
  auto form = MakeShownForm(std::make_unique<FetchedPages>(server.Address()));
  EnterCouple(*form, "Иван", kIvanBorn, "Мария", kMariaBorn);
  MessageBoxCatcher boxes;
  const ULONGLONG start = GetTickCount64();
  QueueClick(*form, kForecastButton);
  PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(RunUntil(*form, [&] { return form->Handle() == nullptr; }));
  form.reset();  // the window's parts, the HTTP client among them, end too
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_EQ(server.ConnectionsAccepted(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
