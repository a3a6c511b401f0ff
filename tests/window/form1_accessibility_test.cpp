// Form1 as a screen reader finds it, read in the test process through
// Active Accessibility's public calls only: every painted text, the four
// named inputs, the forecast button and the link, with their roles, states
// and places on the screen at the window's DPI; the button and the link
// worked through their default actions; the events a listener hears during
// a forecast; and what a client holding the window's objects gets once the
// window is gone. The same tests run at 96 dpi and, in the tests made at
// another DPI, at 144.

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "accessibility_client.h"
#include "build_settings.h"
#include "main_window/form1_layout.h"
#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

using namespace std::chrono;
namespace layout = Form1Layout;

constexpr BirthDate kIvanBorn{year{1985}, May, day{15}};
constexpr BirthDate kMariaBorn{year{1987}, September, day{3}};

// The ids of the simple children, in the order the window gives them.
constexpr LONG kButtonId = 10;
constexpr LONG kHoroscopeId = 11;
constexpr LONG kPairId = 12;
constexpr LONG kVerdictId = 13;
constexpr LONG kLinkId = 14;

// EVENT_OBJECT_LIVEREGIONCHANGED, of Windows 8, newer than the headers give here.
constexpr DWORD kLiveRegionChanged = 0x8019;

RECT OnScreen(HWND window, RECT client) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Shown(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// What the reader should find for one element.
struct Expected {
  std::wstring name;
  long role;
  RECT box96;            // where the layout puts it, at 96 dpi
  // A label that takes the size of its text: its place in the window's
  // table, which holds its painted size; Count for none.
  Form1Element fitted = Form1Element::Count;
};

class Form1ForScreenReader : public testing::Test {
 protected:
  void SetUp() override {
    auto pages = std::make_unique<FakePages>(std::map<std::string, std::string>{
        {"virgo.html", "<html>begin--><p>Звёзды &amp; Луна</p><p>вторая</html>"}});
    form = MakeShownForm(std::move(pages));
    root = ClientObjectOf(form->Handle());
    ASSERT_TRUE(root) << "the window gives no accessible object";
  }
  void TearDown() override { root.Reset(); }

  std::vector<Expected> ExpectedTree() const {
    const TForm1& f = *form;
    return {
        {L"Zelvina", ROLE_SYSTEM_STATICTEXT, layout::kTitleLabel, Form1Element::Title},
        {L"астрологическое предсказание любви и определение совместимость по имени!",
         ROLE_SYSTEM_STATICTEXT, layout::kSubtitleLabel},
        {L"версия: 1.6.0 Build 42 от 18.08.2009", ROLE_SYSTEM_STATICTEXT, layout::kVersionLine,
         Form1Element::VersionLine},
        {L"Ваше имя и дата рождения:", ROLE_SYSTEM_STATICTEXT, layout::kUserCaption, Form1Element::UserCaption},
        {L"Ваше имя", ROLE_SYSTEM_TEXT, layout::kUserNameField},
        {L"Ваша дата рождения", kPickerRole, layout::kUserBirthDatePicker},
        {L"Ваша избранница/избранник:", ROLE_SYSTEM_STATICTEXT, layout::kPartnerCaption,
         Form1Element::PartnerCaption},
        {L"Имя избранницы/избранника", ROLE_SYSTEM_TEXT, layout::kPartnerNameField},
        {L"Дата рождения избранницы/избранника", kPickerRole, layout::kPartnerBirthDatePicker},
        {L"Прогноз!", ROLE_SYSTEM_PUSHBUTTON, layout::kForecastButtonRing},
        {WideFrom1251(NameOf(f, Form1Element::InfoText)), ROLE_SYSTEM_STATICTEXT, layout::kInfoText},
        {L"", ROLE_SYSTEM_STATICTEXT, layout::kPairLine},
        {L"", ROLE_SYSTEM_STATICTEXT, layout::kVerdictLabel},
        {L"www.orvessa.ru", ROLE_SYSTEM_LINK, layout::kHomePageLink, Form1Element::HomePageLink},
    };
  }

  // The system's object of a date picker is a plain client area.
  static constexpr long kPickerRole = ROLE_SYSTEM_CLIENT;

  ComForTest com;
  std::shared_ptr<TForm1> form;
  ComPtr<IAccessible> root;
};

TEST_F(Form1ForScreenReader, TheWindowIsAClientAreaNamedByItsTitleOverItsWholeClientArea) {
  const SeenElement window = ReadElement(root, CHILDID_SELF);
  EXPECT_EQ(window.name, L"Zelvina");
  EXPECT_EQ(window.role, ROLE_SYSTEM_CLIENT);
  EXPECT_FALSE(window.state & STATE_SYSTEM_INVISIBLE);
  RECT client;
  GetClientRect(form->Handle(), &client);
  const RECT expected = OnScreen(form->Handle(), client);
  EXPECT_TRUE(EqualRect(&window.location, &expected)) << Shown(window.location);
  HWND found = nullptr;
  EXPECT_EQ(WindowFromAccessibleObject(root.Get(), &found), S_OK);
  EXPECT_EQ(found, form->Handle());
}

TEST_F(Form1ForScreenReader, EveryElementInReadingOrderWithItsNameRoleAndPlaceAtTheWindowsDpi) {
  const UINT dpi = form->Dpi();
  const std::vector<SeenElement> seen = ChildrenOf(root);
  const std::vector<Expected> expected = ExpectedTree();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("child " + std::to_string(i + 1) + " " + Narrow(expected[i].name));
    EXPECT_EQ(seen[i].name, expected[i].name);
    EXPECT_EQ(seen[i].role, expected[i].role);
    EXPECT_FALSE(seen[i].state & STATE_SYSTEM_INVISIBLE);
    // The layout's place at the window's DPI, on the screen; a label that
    // takes its text's size keeps its corner and has the size it is painted
    // at. An input, the system's object of its control, is the control's
    // client area, inside the control's border.
    RECT box = ScaledBox(expected[i].box96, dpi);
    if (expected[i].fitted != Form1Element::Count) {
      const RECT painted = BoundsOf(*form, expected[i].fitted);
      box.right = box.left + (painted.right - painted.left);
      box.bottom = box.top + (painted.bottom - painted.top);
    }
    const RECT where = OnScreen(form->Handle(), box);
    HWND control = nullptr;
    if (WindowFromAccessibleObject(seen[i].object.Get(), &control) == S_OK && control != form->Handle()) {
      RECT client;
      GetClientRect(control, &client);
      const RECT inside = OnScreen(control, client);
      EXPECT_TRUE(EqualRect(&seen[i].location, &inside)) << Shown(seen[i].location);
      RECT within;
      EXPECT_TRUE(IntersectRect(&within, &seen[i].location, &where) && EqualRect(&within, &seen[i].location))
          << Shown(seen[i].location) << " not inside " << Shown(where);
    } else {
      EXPECT_TRUE(EqualRect(&seen[i].location, &where))
          << Shown(seen[i].location) << " instead of " << Shown(where);
    }
  }
  for (size_t i : {4, 5, 7, 8}) EXPECT_NE(seen[i].object.Get(), root.Get()) << "child " << i + 1;
  // The inputs are the system's objects of the controls, with their values.
  EXPECT_EQ(seen[4].value, L"");
  FieldOf(*form, Form1Element::UserNameField).SetText("Иван");
  EXPECT_EQ(ReadElement(seen[4].object, CHILDID_SELF).value, L"Иван");
  HWND pickerWindow = nullptr;
  WindowFromAccessibleObject(seen[5].object.Get(), &pickerWindow);
  EXPECT_EQ(pickerWindow, ControlOf(*form, Form1Element::UserBirthDatePicker));
}

TEST_F(Form1ForScreenReader, TheButtonAndTheLinkHaveTheirDefaultActionsAndTheTextsAreReadOnly) {
  const std::vector<SeenElement> seen = ChildrenOf(root);
  ASSERT_EQ(seen.size(), 14u);
  EXPECT_EQ(seen[kButtonId - 1].defaultAction, L"Нажать");
  EXPECT_EQ(seen[kLinkId - 1].defaultAction, L"Перейти");
  EXPECT_EQ(seen[kLinkId - 1].value, WideFrom1251(HomePageAddress));
  EXPECT_TRUE(seen[kLinkId - 1].state & STATE_SYSTEM_LINKED);
  for (LONG id : {1, 2, 3, 4, 7, 11, 12, 13}) {
    EXPECT_TRUE(seen[id - 1].state & STATE_SYSTEM_READONLY) << id;
    EXPECT_EQ(seen[id - 1].defaultAction, L"") << id;
  }
  // Nothing painted takes the keyboard's focus, as before.
  for (LONG id : {1, 2, 3, 4, 7, 10, 11, 12, 13, 14}) {
    EXPECT_FALSE(seen[id - 1].state & STATE_SYSTEM_FOCUSABLE) << id;
  }
  // The focus is where the keyboard has it: on the user's name at first.
  VARIANT focus;
  VariantInit(&focus);
  ASSERT_EQ(root->get_accFocus(&focus), S_OK);
  ASSERT_EQ(focus.vt, VT_DISPATCH);
  ComPtr<IAccessible> focused;
  focus.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(focused.GetAddressOf()));
  VariantClear(&focus);
  ASSERT_TRUE(focused);
  EXPECT_EQ(ReadElement(focused, CHILDID_SELF).name, L"Ваше имя");
}

TEST_F(Form1ForScreenReader, AReaderFollowingTheFocusHearsTheNamesOfTheInputsTabbedTo) {
  EventListener listener;
  struct Step {
    HWND control;
    const wchar_t* name;
  };
  for (const Step& step : {Step{ControlOf(*form, Form1Element::UserBirthDatePicker), L"Ваша дата рождения"},
                           Step{ControlOf(*form, Form1Element::PartnerNameField), L"Имя избранницы/избранника"},
                           Step{ControlOf(*form, Form1Element::PartnerBirthDatePicker), L"Дата рождения избранницы/избранника"},
                           Step{ControlOf(*form, Form1Element::UserNameField), L"Ваше имя"}}) {
    SCOPED_TRACE(Narrow(step.name));
    PressKey(*form, VK_TAB);
    ASSERT_EQ(GetFocus(), step.control);
    const auto heard = [&] {
      for (const HeardEvent& e : listener.EventsOfKind(EVENT_OBJECT_FOCUS)) {
        if (e.window == step.control) return true;
      }
      return false;
    };
    ASSERT_TRUE(RunUntil(*form, heard)) << "no focus event for the control";
    for (const HeardEvent& e : listener.EventsOfKind(EVENT_OBJECT_FOCUS)) {
      if (e.window == step.control) {
        EXPECT_EQ(e.name, step.name);
      }
    }
  }
}

TEST_F(Form1ForScreenReader, AHitTestGivesTheElementUnderThePoint) {
  for (const SeenElement& element : ChildrenOf(root)) {
    SCOPED_TRACE(Narrow(element.name));
    const SeenElement hit = HitAt(root, Centre(element.location));
    EXPECT_EQ(hit.name, element.name);
    EXPECT_EQ(hit.role, element.role);
  }
  // Between the items, the window itself; outside it, nothing.
  POINT between{ScaledLength(150, form->Dpi()), ScaledLength(400, form->Dpi())};
  ClientToScreen(form->Handle(), &between);
  EXPECT_EQ(HitAt(root, between).role, ROLE_SYSTEM_CLIENT);
  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  EXPECT_FALSE(HitAt(root, POINT{frame.right + 5, frame.bottom + 5}).object);
}

TEST_F(Form1ForScreenReader, HiddenResultsAreInvisibleAndTheListenerHearsThemGoAndCome) {
  EventListener listener;
  form->SetResultsVisible(false);
  RunUntilIdle(*form);
  EXPECT_TRUE(ReadElement(root, kPairId).state & STATE_SYSTEM_INVISIBLE);
  EXPECT_TRUE(ReadElement(root, kVerdictId).state & STATE_SYSTEM_INVISIBLE);
  EXPECT_FALSE(ReadElement(root, kHoroscopeId).state & STATE_SYSTEM_INVISIBLE);
  // A hidden element is not what a hit test finds.
  const RECT pairPlace = ReadElement(root, kPairId).location;
  EXPECT_EQ(HitAt(root, Centre(pairPlace)).role, ROLE_SYSTEM_CLIENT);
  form->SetResultsVisible(true);
  ASSERT_TRUE(RunUntil(*form, [&] { return listener.ChildEventsOf(form->Handle()).size() >= 4; }));
  EXPECT_FALSE(ReadElement(root, kPairId).state & STATE_SYSTEM_INVISIBLE);
  const std::vector<HeardEvent> heard = listener.ChildEventsOf(form->Handle());
  ASSERT_EQ(heard.size(), 4u);
  const std::pair<DWORD, LONG> expected[] = {{EVENT_OBJECT_HIDE, kPairId}, {EVENT_OBJECT_HIDE, kVerdictId},
                                             {EVENT_OBJECT_SHOW, kPairId}, {EVENT_OBJECT_SHOW, kVerdictId}};
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].event, expected[i].first) << i;
    EXPECT_EQ(heard[i].childId, expected[i].second) << i;
  }
}

TEST_F(Form1ForScreenReader, TheButtonsDefaultActionReturnsAtOnceAndThenMakesTheForecastThatIsAnnounced) {
  EventListener listener;
  FieldOf(*form, Form1Element::UserNameField).SetText("Мария");
  PickerOf(*form, Form1Element::UserBirthDatePicker).SetDate(kMariaBorn);
  FieldOf(*form, Form1Element::PartnerNameField).SetText("Иван");
  PickerOf(*form, Form1Element::PartnerBirthDatePicker).SetDate(kIvanBorn);
  MessageBoxCatcher boxes;
  const std::string startingText = form->InfoText();
  VARIANT button;
  VariantInit(&button);
  button.vt = VT_I4;
  button.lVal = kButtonId;
  ASSERT_EQ(root->accDoDefaultAction(button), S_OK);
  // The call has returned before the forecast ran.
  EXPECT_EQ(form->InfoText(), startingText);
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "");

  ASSERT_TRUE(RunUntil(*form, [&] {
    const std::vector<HeardEvent> heard = listener.ChildEventsOf(form->Handle());
    return !heard.empty() && heard.back().event == kLiveRegionChanged;
  })) << "the end of the forecast was not announced";
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "Мария(Дева) и Иван(Телец)");

  // What a screen reader heard, in order, and what it read on hearing the
  // end: the info text with the horoscope.
  const std::vector<HeardEvent> heard = listener.ChildEventsOf(form->Handle());
  const std::pair<DWORD, LONG> expected[] = {
      {EVENT_OBJECT_NAMECHANGE, kHoroscopeId}, {EVENT_OBJECT_HIDE, kPairId},
      {EVENT_OBJECT_HIDE, kVerdictId},         {EVENT_OBJECT_NAMECHANGE, kHoroscopeId},
      {EVENT_OBJECT_NAMECHANGE, kPairId},      {EVENT_OBJECT_NAMECHANGE, kVerdictId},
      {EVENT_OBJECT_SHOW, kPairId},            {EVENT_OBJECT_SHOW, kVerdictId},
      {kLiveRegionChanged, kHoroscopeId}};
  ASSERT_EQ(heard.size(), std::size(expected));
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].event, expected[i].first) << i;
    EXPECT_EQ(heard[i].childId, expected[i].second) << i;
  }
  // The page's "&amp;" stands in the text; the label draws "&" as the
  // mark under the next letter, so what shows, and is read, is "amp;".
  ASSERT_EQ(form->InfoText(), "Звёзды &amp; Луна");
  EXPECT_EQ(heard.back().name, L"Звёзды amp; Луна");
  const std::vector<SeenElement> seen = ChildrenOf(root);
  ASSERT_EQ(seen.size(), 14u);
  EXPECT_EQ(seen[kHoroscopeId - 1].name, L"Звёзды amp; Луна");
  EXPECT_EQ(seen[kPairId - 1].name, L"Мария(Дева) и Иван(Телец)");
  EXPECT_EQ(seen[kVerdictId - 1].name, WideFrom1251(NameOf(*form, Form1Element::Verdict)));
  EXPECT_NE(seen[kVerdictId - 1].name, L"");
}

TEST_F(Form1ForScreenReader, AFailedForecastIsAnnouncedAfterItsMessageAndMissingNamesAreNot) {
  struct Case {
    const char* userName;
    bool announced;
  };
  for (const Case& c : {Case{"Иван", true}, Case{"", false}}) {
    SCOPED_TRACE(c.userName);
    EventListener listener;
    // Born in May: a Taurus, whose page the fake source does not have.
    FieldOf(*form, Form1Element::UserNameField).SetText(c.userName);
    PickerOf(*form, Form1Element::UserBirthDatePicker).SetDate(kIvanBorn);
    FieldOf(*form, Form1Element::PartnerNameField).SetText("Мария");
    MessageBoxCatcher boxes;
    VARIANT button;
    VariantInit(&button);
    button.vt = VT_I4;
    button.lVal = kButtonId;
    ASSERT_EQ(root->accDoDefaultAction(button), S_OK);
    ASSERT_TRUE(RunUntil(*form, [&] { return !boxes.Boxes().empty(); }));
    // Once the box is closed and the run over, nothing more is waiting.
    RunUntilIdle(*form);
    const std::vector<HeardEvent> heard = listener.ChildEventsOf(form->Handle());
    const bool announced = !heard.empty() && heard.back().event == kLiveRegionChanged;
    EXPECT_EQ(announced, c.announced);
  }
}

TEST_F(Form1ForScreenReader, TheLinksDefaultActionOpensTheHomePageAsAClickDoes) {
  std::vector<std::wstring> opened;
  form->OpenAddress = [&](HWND, const std::wstring& address) { opened.push_back(address); };
  VARIANT link;
  VariantInit(&link);
  link.vt = VT_I4;
  link.lVal = kLinkId;
  ASSERT_EQ(root->accDoDefaultAction(link), S_OK);
  ASSERT_TRUE(RunUntil(*form, [&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::wstring>{WideFrom1251(HomePageAddress)});
  // A painted text has no action.
  link.lVal = 1;
  EXPECT_TRUE(FAILED(root->accDoDefaultAction(link)));
}

// A client may hold the window's objects longer than the window lives: the
// window closed by the user or destroyed with its program's form.
TEST(Form1ForScreenReaderLifetime, ObjectsHeldPastTheWindowAnswerDisconnectedAndNeverCrash) {
  ComForTest com;
  for (const bool closedByUser : {true, false}) {
    SCOPED_TRACE(closedByUser ? "closed" : "destroyed");
    auto form = MakeShownForm();
    const HWND window = form->Handle();
    ComPtr<IAccessible> root = ClientObjectOf(window);
    ASSERT_TRUE(root);
    const std::vector<SeenElement> children = ChildrenOf(root);
    ASSERT_EQ(children.size(), 14u);
    ComPtr<IAccessible> nameField = children[4].object;
    ASSERT_TRUE(nameField);
    ASSERT_NE(nameField.Get(), root.Get()) << "the name field is no object of its own";

    if (closedByUser) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      ASSERT_TRUE(RunUntil(*form, [&] { return !IsWindow(window); }));
    } else {
      form.reset();
      ASSERT_FALSE(IsWindow(window));
    }

    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    EXPECT_EQ(root->get_accName(self, &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(name, nullptr);
    long count = -1;
    EXPECT_EQ(root->get_accChildCount(&count), RPC_E_DISCONNECTED);
    VARIANT button = self;
    button.lVal = kButtonId;
    EXPECT_EQ(root->accDoDefaultAction(button), RPC_E_DISCONNECTED);
    long left, top, width, height;
    EXPECT_EQ(root->accLocation(&left, &top, &width, &height, self), RPC_E_DISCONNECTED);
    VARIANT hit;
    VariantInit(&hit);
    EXPECT_EQ(root->accHitTest(0, 0, &hit), RPC_E_DISCONNECTED);
    EXPECT_EQ(nameField->get_accName(self, &name), RPC_E_DISCONNECTED);
    VARIANT role;
    VariantInit(&role);
    EXPECT_TRUE(FAILED(nameField->get_accRole(self, &role)));
    // Letting go of them afterwards is safe too.
    nameField.Reset();
    root.Reset();
  }
}

}  // namespace
