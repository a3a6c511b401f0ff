// Form1 as the user first sees it: the frame, the controls where the layout
// puts them, the starting texts, the tab order, the hints and the pointer.

#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

using namespace std::chrono;

RECT RectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

class Form1Layout : public ::testing::Test {
 protected:
  void SetUp() override { form = MakeShownForm(); }
  std::shared_ptr<TForm1> form;
};

TEST_F(Form1Layout, FixedDialogFrameCaptionedZelvinaWithTheClientSizeOfTheLayout) {
  const HWND window = form->Handle();
  EXPECT_EQ(Text1251From([&] {
              wchar_t caption[64] = {};
              GetWindowTextW(window, caption, 64);
              return std::wstring(caption);
            }()),
            "Zelvina");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 590);
  EXPECT_EQ(client.bottom, 584);

  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(window), nullptr);
}

TEST_F(Form1Layout, OpensCentredOnTheScreen) {
  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_NEAR(frame.left, screenWidth - frame.right, 1);
  EXPECT_NEAR(frame.top, screenHeight - frame.bottom, 1);
}

TEST_F(Form1Layout, CannotBeMaximisedOrResized) {
  RECT before;
  GetWindowRect(form->Handle(), &before);
  SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  RunUntilIdle(*form);
  RECT after;
  GetWindowRect(form->Handle(), &after);
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_TRUE(EqualRect(&before, &after));
  // The frame offers no sizing border to drag.
  POINT corner{after.right - 1, after.bottom - 1};
  const LRESULT hit = SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y));
  EXPECT_NE(hit, HTBOTTOMRIGHT);
  // Nor does its system menu: Move and Close only.
  HMENU menu = GetSystemMenu(form->Handle(), FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_NE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), 0xFFFFFFFFu);
  for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
    EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), 0xFFFFFFFFu) << std::hex << command;
  }
}

struct ChildPlace {
  const char* name;
  HWND (*handle)(TForm1&);
  const wchar_t* windowClass;
  RECT bounds;
};

const ChildPlace kChildren[] = {
    {"userNameField", [](TForm1& f) { return f.userNameField.Handle(); }, L"Edit", {65, 147, 195, 168}},
    {"userBirthDatePicker", [](TForm1& f) { return f.userBirthDatePicker.Handle(); },
     L"SysDateTimePick32", {65, 178, 195, 199}},
    {"partnerNameField", [](TForm1& f) { return f.partnerNameField.Handle(); }, L"Edit", {248, 147, 378, 168}},
    {"partnerBirthDatePicker", [](TForm1& f) { return f.partnerBirthDatePicker.Handle(); },
     L"SysDateTimePick32", {248, 178, 378, 199}},
};

TEST_F(Form1Layout, InputControlsLieWhereTheLayoutPutsThem) {
  for (const ChildPlace& child : kChildren) {
    SCOPED_TRACE(child.name);
    const HWND handle = child.handle(*form);
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(GetParent(handle), form->Handle());
    EXPECT_EQ(lstrcmpiW(ClassOf(handle).c_str(), child.windowClass), 0) << ClassOf(handle).size();
    const RECT r = RectInClient(form->Handle(), handle);
    EXPECT_EQ(r.left, child.bounds.left);
    EXPECT_EQ(r.top, child.bounds.top);
    EXPECT_EQ(r.right, child.bounds.right);
    EXPECT_EQ(r.bottom, child.bounds.bottom);
  }
}

TEST_F(Form1Layout, DatePickersShowAShortDateWithACalendarButtonAndNoCheckBox) {
  for (HWND picker : {form->userBirthDatePicker.Handle(), form->partnerBirthDatePicker.Handle()}) {
    const LONG_PTR style = GetWindowLongPtrW(picker, GWL_STYLE);
    EXPECT_EQ(style & DTS_SHORTDATEFORMAT, DTS_SHORTDATEFORMAT);
    EXPECT_FALSE(style & DTS_SHOWNONE);
    EXPECT_FALSE(style & DTS_UPDOWN);
  }
}

TEST_F(Form1Layout, StartsWithTheStartingTextsAndDates) {
  EXPECT_EQ(form->userNameField.Text(), "");
  EXPECT_EQ(form->partnerNameField.Text(), "");
  EXPECT_EQ(form->userBirthDatePicker.Date(), (year_month_day{year{1980}, June, day{21}}));
  EXPECT_EQ(form->partnerBirthDatePicker.Date(), (year_month_day{year{1982}, August, day{31}}));
  EXPECT_EQ(form->pairLine.Caption(), "");
  EXPECT_EQ(form->verdictLabel.Caption(), "");
  EXPECT_TRUE(form->pairLine.Visible());
  EXPECT_TRUE(form->verdictLabel.Visible());
  EXPECT_EQ(form->userCaption.Caption(), "Ваше имя и дата рождения:");
  EXPECT_EQ(form->partnerCaption.Caption(), "Ваша избранница/избранник:");
  EXPECT_EQ(form->titleLabel.Caption(), "Zelvina");
  EXPECT_EQ(form->subtitleLabel.Caption(),
            "астрологическое предсказание любви и определение совместимость по имени!");
  EXPECT_EQ(form->versionLine.Caption(), "версия: 1.6.0 Build 42 от 18.08.2009");
  EXPECT_EQ(form->forecastButton.Caption(), "");
  EXPECT_EQ(form->forecastButtonRing.PenColor(), RGB(171, 47, 20));
  EXPECT_EQ(form->homePageLink.FontColor(), RGB(0, 0, 255));
}

TEST_F(Form1Layout, InformationLabelStartsWithTheWholeParagraph) {
  const std::string expected =
      "Для получения астрологического прогноза ваших отношений с избранницей или избранником. "
      "Ваш компьютер должен быть подключен к сети Интернет, для получения свежего гороскопа, "
      "чтобы звёзды могли более точно предсказать совместимость отношений. Введите Ваше имя, "
      "дату рождение, а так же, данные близкого Вам человека и нажмите кнопку \"Прогноз!\"  "
      "Используя астрологический прогноз и параметры биоритмов, программа просчитает Ваш "
      "любовный союз!";
  EXPECT_EQ(form->InfoText(), expected);
  EXPECT_EQ(form->InfoText().size(), 438u);
  EXPECT_EQ(form->InfoText().find('\r'), std::string::npos);
  EXPECT_EQ(form->InfoText().find('\n'), std::string::npos);
}

TEST_F(Form1Layout, FixedLabelsKeepTheirSizeAndFittedLabelsKeepTheirCorner) {
  struct Fixed {
    const TLabel& label;
    RECT bounds;
  };
  for (const Fixed& f : {Fixed{form->subtitleLabel, {113, 34, 425, 65}}, Fixed{form->horoscopeText, {280, 232, 569, 457}},
                         Fixed{form->pairLine, {342, 467, 577, 481}}, Fixed{form->verdictLabel, {376, 489, 553, 545}},
                         Fixed{form->forecastButton, {424, 153, 458, 187}}}) {
    const RECT r = f.label.BoundsRect();
    EXPECT_TRUE(EqualRect(&r, &f.bounds)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  form->SetPairText("Иван(Телец) и Мария(Дева)");
  const RECT pair = form->pairLine.BoundsRect();
  EXPECT_EQ(pair.right - pair.left, 235);

  struct Fitted {
    const TLabel& label;
    POINT corner;
  };
  for (const Fitted& f : {Fitted{form->homePageLink, {493, 562}}, Fitted{form->userCaption, {48, 111}},
                          Fitted{form->partnerCaption, {230, 111}}, Fitted{form->titleLabel, {113, 10}},
                          Fitted{form->versionLine, {113, 64}}}) {
    const RECT r = f.label.BoundsRect();
    EXPECT_EQ(r.left, f.corner.x);
    EXPECT_EQ(r.top, f.corner.y);
    EXPECT_GT(r.right - r.left, 20);
    EXPECT_LT(r.bottom - r.top, 30);
    EXPECT_LE(r.right, 590) << "a fitted label runs off the window";
  }
}

struct FontFace {
  std::wstring face;
  int charHeight;
  int weight;
  bool underline;
  int charset;
};

FontFace FaceOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  DeleteDC(dc);
  return FontFace{face, static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading),
                  static_cast<int>(metrics.tmWeight), metrics.tmUnderlined != 0,
                  metrics.tmCharSet};
}

struct LabelFontCase {
  const char* name;
  const TLabel& (*label)(const TForm1&);
  const wchar_t* face;
  int charHeight;
  bool bold;
  bool underline;
};

TEST_F(Form1Layout, LabelsAndInputsDrawWithTheFontsOfTheLayout) {
  const LabelFontCase cases[] = {
      {"homePageLink", [](const TForm1& f) -> const TLabel& { return f.homePageLink; }, L"MS Sans Serif", 11, false, true},
      {"userCaption", [](const TForm1& f) -> const TLabel& { return f.userCaption; }, L"Tahoma", 12, false, false},
      {"partnerCaption", [](const TForm1& f) -> const TLabel& { return f.partnerCaption; }, L"Tahoma", 12, false, false},
      {"titleLabel", [](const TForm1& f) -> const TLabel& { return f.titleLabel; }, L"Tahoma", 21, false, false},
      {"subtitleLabel", [](const TForm1& f) -> const TLabel& { return f.subtitleLabel; }, L"Tahoma", 12, false, false},
      {"versionLine", [](const TForm1& f) -> const TLabel& { return f.versionLine; }, L"Tahoma", 12, false, false},
      {"horoscopeText", [](const TForm1& f) -> const TLabel& { return f.horoscopeText; }, L"Tahoma", 12, false, false},
      {"pairLine", [](const TForm1& f) -> const TLabel& { return f.pairLine; }, L"Tahoma", 11, true, false},
      {"verdictLabel", [](const TForm1& f) -> const TLabel& { return f.verdictLabel; }, L"Tahoma", 11, true, true},
  };
  for (const LabelFontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FontFace got = FaceOf(c.label(*form).Font());
    EXPECT_EQ(got.face, c.face) << "the system lacks the font, or it is not asked for";
    EXPECT_EQ(got.charHeight, c.charHeight);
    EXPECT_EQ(got.weight >= FW_BOLD, c.bold);
    EXPECT_EQ(got.underline, c.underline);
    EXPECT_EQ(got.charset, RUSSIAN_CHARSET);  // Tahoma by request, the link by the locale
  }
  for (HWND input : {form->userNameField.Handle(), form->partnerBirthDatePicker.Handle()}) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(input, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FaceOf(font).face, L"MS Sans Serif");
    EXPECT_EQ(FaceOf(font).charHeight, 11);
  }
  EXPECT_EQ(form->horoscopeText.FontColor(), RGB(255, 255, 255));
  EXPECT_EQ(form->pairLine.FontColor(), RGB(255, 255, 255));
  EXPECT_EQ(form->userCaption.FontColor(), RGB(255, 255, 255));
  EXPECT_EQ(form->titleLabel.FontColor(), GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(Form1Layout, UserNameFieldHasTheFocusAtFirstShow) {
  EXPECT_EQ(GetFocus(), form->userNameField.Handle());
}

TEST_F(Form1Layout, TabAndShiftTabWalkTheFourInputsInOrder) {
  const HWND order[] = {form->userNameField.Handle(), form->userBirthDatePicker.Handle(), form->partnerNameField.Handle(),
                        form->partnerBirthDatePicker.Handle()};
  ASSERT_EQ(GetFocus(), order[0]);
  for (int step = 1; step <= 4; ++step) {
    PressKey(*form, VK_TAB);
    EXPECT_EQ(GetFocus(), order[step % 4]) << "after Tab number " << step;
  }
  for (int step = 1; step <= 4; ++step) {
    PressKey(*form, VK_TAB, /*shift=*/true);
    EXPECT_EQ(GetFocus(), order[(4 - step) % 4]) << "after Shift+Tab number " << step;
  }
}

struct HintCase {
  POINT point;
  const char* hint;
};

TEST_F(Form1Layout, HintsOfTheButtonFaceTheClickAreaAndTheInputs) {
  const HintCase cases[] = {
      {{440, 170}, "Прогноз!"},          // inside the click area
      {{424, 153}, "Прогноз!"},          // its top-left pixel
      {{457, 186}, "Прогноз!"},          // its bottom-right pixel
      {{423, 170}, "Получить прогноз"},  // the face's outer frame, left
      {{440, 152}, "Получить прогноз"},  // top
      {{458, 170}, "Получить прогноз"},  // right
      {{440, 187}, "Получить прогноз"},  // bottom
      {{100, 157}, "Имя"},
      {{300, 157}, "Имя"},
      {{100, 188}, "Дата рождения"},
      {{300, 188}, "Дата рождения"},
      {{410, 170}, ""},  // the ring has none
      {{500, 568}, ""},  // nor the link
      {{400, 300}, ""},  // nor the information label
  };
  for (const HintCase& c : cases) {
    EXPECT_EQ(form->HintAt(c.point), c.hint) << c.point.x << "," << c.point.y;
  }
}

TEST_F(Form1Layout, AHintShowsWhenThePointerRestsOnTheButton) {
  MovePointerTo(*form, POINT{440, 170});
  HWND tip = nullptr;
  RunUntil(*form, [&] {
    HWND candidate = FindWindowW(TOOLTIPS_CLASSW, nullptr);
    if (candidate && IsWindowVisible(candidate)) tip = candidate;
    return tip != nullptr;
  });
  ASSERT_NE(tip, nullptr) << "no hint came up";
  wchar_t text[64] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(Text1251From(text), "Прогноз!");
  MovePointerToScreen(*form, POINT{2, 2});
}

struct CursorCase {
  POINT point;
  LPCWSTR cursor;
  const char* where;
};

TEST_F(Form1Layout, PointerShapeFollowsTheItemsUnderIt) {
  const RECT link = form->homePageLink.BoundsRect();
  const CursorCase cases[] = {
      {{440, 170}, IDC_HAND, "click area"},
      {{423, 152}, IDC_HAND, "button face's outer frame"},
      {{(link.left + link.right) / 2, (link.top + link.bottom) / 2}, IDC_HAND, "link"},
      {{100, 157}, IDC_IBEAM, "name field"},
      {{410, 170}, IDC_ARROW, "ring"},
      {{400, 300}, IDC_ARROW, "information label"},
      {{20, 400}, IDC_ARROW, "background"},
  };
  for (const CursorCase& c : cases) {
    MovePointerTo(*form, c.point);
    POINT screen = c.point;
    ClientToScreen(form->Handle(), &screen);
    // The window or the child control at that point (not a hint that
    // may be showing there).
    const HWND under = ChildWindowFromPointEx(form->Handle(), c.point, CWP_SKIPINVISIBLE);
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.where;
  }
  MovePointerToScreen(*form, POINT{2, 2});
}

}  // namespace
