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

// GetWindowRect answers in screen coordinates. Mapping from a null window means from the screen,
// and the RECT is passed as its two corner points, so position and size are both kept in the
// parent's client coordinates.
RECT RectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The buffer starts zeroed, so a failed call gives an empty string, which matches no expected
// class.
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
  // A client rectangle starts at 0,0, so its right and bottom are the width and height. The frame
  // and caption are not counted in them.
  EXPECT_EQ(client.right, 590);
  EXPECT_EQ(client.bottom, 584);

  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(window), nullptr);
  // A window with a dialog frame shows an icon in its caption only when it
  // has one of its own: the class's does not count there.
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0) << "no icon in the caption";
}

TEST_F(Form1Layout, OpensCentredOnTheScreen) {
  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Centred means equal margins on both sides. An odd remainder cannot be halved, hence the
  // tolerance of 1: on a 1024 wide screen a 597 wide window leaves 427, split into 213 and 214.
  // The margins are those of the whole primary screen, not of the area beside the taskbar.
  EXPECT_NEAR(frame.left, screenWidth - frame.right, 1);
  EXPECT_NEAR(frame.top, screenHeight - frame.bottom, 1);
}

TEST_F(Form1Layout, CannotBeMaximisedOrResized) {
  RECT before;
  GetWindowRect(form->Handle(), &before);
  // Sent straight to the window, the command arrives even though no button or menu item offers it,
  // so the window itself has to ignore it.
  SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  RunUntilIdle(*form);
  RECT after;
  GetWindowRect(form->Handle(), &after);
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_TRUE(EqualRect(&before, &after));
  // The frame offers no sizing border to drag.
  POINT corner{after.right - 1, after.bottom - 1};
  // The hit test takes screen coordinates, which GetWindowRect already gave. The right and bottom
  // edges are exclusive, so the last pixel of the frame is one less on each axis.
  const LRESULT hit = SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y));
  EXPECT_NE(hit, HTBOTTOMRIGHT);
  // Nor does its system menu: Move and Close only.
  HMENU menu = GetSystemMenu(form->Handle(), FALSE);
  ASSERT_NE(menu, nullptr);
  // GetMenuState gives 0xFFFFFFFF for an item that is not in the menu. A greyed item still has a
  // state, so the commands in the loop below must be removed, not just disabled.
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_NE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), 0xFFFFFFFFu);
  for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE}) {
    EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), 0xFFFFFFFFu) << std::hex << command;
  }
}

// One row of the expected layout; the bounds are in client pixels with exclusive right and bottom
// edges.
struct ChildPlace {
  const char* name;
  Form1Element element;
  const wchar_t* windowClass;
  RECT bounds;
};

// Two columns with the same heights: every input is 130 by 21 pixels, for example 65 to 195 across
// and 147 to 168 down.
const ChildPlace kChildren[] = {
    {"userNameField", Form1Element::UserNameField, L"Edit", {65, 147, 195, 168}},
    {"userBirthDatePicker", Form1Element::UserBirthDatePicker, L"SysDateTimePick32", {65, 178, 195, 199}},
    {"partnerNameField", Form1Element::PartnerNameField, L"Edit", {248, 147, 378, 168}},
    {"partnerBirthDatePicker", Form1Element::PartnerBirthDatePicker, L"SysDateTimePick32", {248, 178, 378, 199}},
};

TEST_F(Form1Layout, InputControlsLieWhereTheLayoutPutsThem) {
  for (const ChildPlace& child : kChildren) {
    SCOPED_TRACE(child.name);
    const HWND handle = ControlOf(*form, child.element);
    // The place is checked twice, in the form's own table here and on the real child window below,
    // so the two cannot drift apart.
    const RECT listed = BoundsOf(*form, child.element);
    EXPECT_TRUE(EqualRect(&listed, &child.bounds)) << "the window's table has another place";
    EXPECT_TRUE(Shows(*form, child.element));
    // Stops the test here if there is no control, as the questions that follow need a valid
    // handle.
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(GetParent(handle), form->Handle());
    // Window class names ignore case, so the comparison does too.
    EXPECT_EQ(lstrcmpiW(ClassOf(handle).c_str(), child.windowClass), 0) << ClassOf(handle).size();
    const RECT r = RectInClient(form->Handle(), handle);
    EXPECT_EQ(r.left, child.bounds.left);
    EXPECT_EQ(r.top, child.bounds.top);
    EXPECT_EQ(r.right, child.bounds.right);
    EXPECT_EQ(r.bottom, child.bounds.bottom);
  }
}

TEST_F(Form1Layout, DatePickersShowAShortDateWithACalendarButtonAndNoCheckBox) {
  for (HWND picker : {ControlOf(*form, Form1Element::UserBirthDatePicker), ControlOf(*form, Form1Element::PartnerBirthDatePicker)}) {
    const LONG_PTR style = GetWindowLongPtrW(picker, GWL_STYLE);
    EXPECT_EQ(style & DTS_SHORTDATEFORMAT, DTS_SHORTDATEFORMAT);
    EXPECT_FALSE(style & DTS_SHOWNONE);
    // The up-down style would put a pair of arrows where the drop-down calendar button belongs, so
    // its absence is what guarantees the button.
    EXPECT_FALSE(style & DTS_UPDOWN);
  }
}

TEST_F(Form1Layout, StartsWithTheStartingTextsAndDates) {
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "");
  EXPECT_EQ(FieldOf(*form, Form1Element::PartnerNameField).Text(), "");
  EXPECT_EQ(PickerOf(*form, Form1Element::UserBirthDatePicker).Date(), (year_month_day{year{1980}, June, day{21}}));
  EXPECT_EQ(PickerOf(*form, Form1Element::PartnerBirthDatePicker).Date(), (year_month_day{year{1982}, August, day{31}}));
  EXPECT_EQ(NameOf(*form, Form1Element::PairLine), "");
  EXPECT_EQ(NameOf(*form, Form1Element::Verdict), "");
  // Empty but not hidden: the two result lines are shown from the start and merely have nothing to
  // paint until a text is set.
  EXPECT_TRUE(Shows(*form, Form1Element::PairLine));
  EXPECT_TRUE(Shows(*form, Form1Element::Verdict));
  EXPECT_EQ(NameOf(*form, Form1Element::UserCaption), "Ваше имя и дата рождения:");
  EXPECT_EQ(NameOf(*form, Form1Element::PartnerCaption), "Ваша избранница/избранник:");
  EXPECT_EQ(NameOf(*form, Form1Element::Title), "Zelvina");
  EXPECT_EQ(NameOf(*form, Form1Element::Subtitle),
            "астрологическое предсказание любви и определение совместимость по имени!");
  EXPECT_EQ(NameOf(*form, Form1Element::VersionLine), "версия: 1.6.0 Build 42 от 18.08.2009");
  EXPECT_EQ(NameOf(*form, Form1Element::ForecastButton), "Прогноз!");
  EXPECT_EQ(RingColour(*form), RGB(171, 47, 20));
  EXPECT_GT(PixelsOfColour(*form, Form1Element::HomePageLink, RGB(0, 0, 255)), 0);
}

TEST_F(Form1Layout, InfoTextStartsWithTheWholeParagraph) {
  // The two spaces after the quoted button name belong to the text and have to match as well.
  const std::string expected =
      "Для получения астрологического прогноза ваших отношений с избранницей или избранником. "
      "Ваш компьютер должен быть подключен к сети Интернет, для получения свежего гороскопа, "
      "чтобы звёзды могли более точно предсказать совместимость отношений. Введите Ваше имя, "
      "дату рождение, а так же, данные близкого Вам человека и нажмите кнопку \"Прогноз!\"  "
      "Используя астрологический прогноз и параметры биоритмов, программа просчитает Ваш "
      "любовный союз!";
  EXPECT_EQ(form->InfoText(), expected);
  // Counted in Windows-1251, where a byte is a character; the same text in UTF-8 would be far
  // longer.
  EXPECT_EQ(form->InfoText().size(), 438u);
  // The paragraph holds no line breaks of its own: its lines come from word wrapping at the
  // label's width when it is painted.
  EXPECT_EQ(form->InfoText().find('\r'), std::string::npos);
  EXPECT_EQ(form->InfoText().find('\n'), std::string::npos);
}

// Two kinds of label: fixed ones keep the whole rectangle whatever their text, while fitted ones
// take their size from text and font, so only the top-left corner can be checked exactly.
TEST_F(Form1Layout, FixedLabelsKeepTheirSizeAndFittedLabelsKeepTheirCorner) {
  struct Fixed {
    Form1Element element;
    RECT bounds;
  };
  // The button as it is painted: its ring.
  for (const Fixed& f : {Fixed{Form1Element::Subtitle, {113, 34, 425, 65}}, Fixed{Form1Element::InfoText, {280, 232, 569, 457}},
                         Fixed{Form1Element::PairLine, {342, 467, 577, 481}}, Fixed{Form1Element::Verdict, {376, 489, 553, 545}},
                         Fixed{Form1Element::ForecastButton, {406, 137, 476, 204}}}) {
    const RECT r = BoundsOf(*form, f.element);
    EXPECT_TRUE(EqualRect(&r, &f.bounds)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  form->SetPairText("Иван(Телец) и Мария(Дева)");
  const RECT pair = BoundsOf(*form, Form1Element::PairLine);
  // 577 - 342 = 235, the width the label had while empty: a longer text must not widen it, or its
  // centring would shift.
  EXPECT_EQ(pair.right - pair.left, 235);

  struct Fitted {
    Form1Element element;
    POINT corner;
  };
  for (const Fitted& f : {Fitted{Form1Element::HomePageLink, {493, 562}}, Fitted{Form1Element::UserCaption, {48, 111}},
                          Fitted{Form1Element::PartnerCaption, {230, 111}}, Fitted{Form1Element::Title, {113, 10}},
                          Fitted{Form1Element::VersionLine, {113, 64}}}) {
    const RECT r = BoundsOf(*form, f.element);
    EXPECT_EQ(r.left, f.corner.x);
    EXPECT_EQ(r.top, f.corner.y);
    // Loose limits, because the exact extent depends on the fonts of the system: wide enough to
    // hold a text, low enough to be a single line.
    EXPECT_GT(r.right - r.left, 20);
    EXPECT_LT(r.bottom - r.top, 30);
    // 590 is the client width. The link is the tightest case: starting at 493, it has 97 pixels.
    EXPECT_LE(r.right, 590) << "a fitted label runs off the window";
  }
}

// What GDI really selected, which can differ from what was asked for when the font is not
// installed.
struct FontFace {
  std::wstring face;
  int charHeight;
  int weight;
  bool underline;
  int charset;
};

// Creating a font never fails for a missing face; GDI substitutes another when the font is
// selected. So the font is selected into a memory DC and the DC is asked what it got. The caller
// keeps ownership of the font.
FontFace FaceOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  // Deleting the DC also lets go of the font, which could not be properly deleted while still
  // selected.
  DeleteDC(dc);
  // Cell height less internal leading is the character height, the measure the layout uses: a cell
  // of 14 with 2 of leading counts as 12.
  return FontFace{face, static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading),
                  static_cast<int>(metrics.tmWeight), metrics.tmUnderlined != 0,
                  metrics.tmCharSet};
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Left alignment has no bit of its own (DT_LEFT is 0), so leaving out DT_CENTER is enough.
constexpr UINT kLeft = DT_EXPANDTABS;
constexpr UINT kWrapped = DT_EXPANDTABS | DT_WORDBREAK;
constexpr UINT kCentred = DT_EXPANDTABS | DT_CENTER;

// The style, colour and DrawText flags a label must be painted with. The height is the character
// height, as FaceOf reports it.
struct LabelFontCase {
  const char* name;
  Form1Element element;
  const wchar_t* face;
  int charHeight;
  bool bold;
  bool underline;
  COLORREF colour;
  UINT flags;
};

TEST_F(Form1Layout, LabelsAndInputsDrawWithTheFontsOfTheLayout) {
  // Both result labels start out empty, and an empty label paints nothing to compare, so they get
  // a text first.
  form->SetPairText("Иван(Телец) и Мария(Дева)");
  form->SetVerdictText("Совместимость высокая");
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const LabelFontCase cases[] = {
      {"homePageLink", Form1Element::HomePageLink, L"MS Sans Serif", 11, false, true, RGB(0, 0, 255), kLeft},
      {"userCaption", Form1Element::UserCaption, L"Tahoma", 12, false, false, kWhite, kLeft},
      {"partnerCaption", Form1Element::PartnerCaption, L"Tahoma", 12, false, false, kWhite, kLeft},
      {"titleLabel", Form1Element::Title, L"Tahoma", 21, false, false, text, kLeft},
      {"subtitleLabel", Form1Element::Subtitle, L"Tahoma", 12, false, false, text, kWrapped},
      {"versionLine", Form1Element::VersionLine, L"Tahoma", 12, false, false, text, kLeft},
      {"infoText", Form1Element::InfoText, L"Tahoma", 12, false, false, kWhite, kWrapped},
      {"pairLine", Form1Element::PairLine, L"Tahoma", 11, true, false, kWhite, kCentred},
      {"verdictLabel", Form1Element::Verdict, L"Tahoma", 11, true, true, kWhite, kWrapped | DT_CENTER},
  };
  for (const LabelFontCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Tahoma by request, the link's face by the locale.
    const BYTE charset = std::wstring(c.face) == L"Tahoma" ? RUSSIAN_CHARSET : DEFAULT_CHARSET;
    // The same style serves twice: to create a font and see what the system makes of it, and as
    // the reference for the painted label.
    const FontStyle style{c.face, c.charHeight, c.bold, c.underline, charset};
    const GdiObject<HFONT> font = CreateFontFrom(style);
    const FontFace got = FaceOf(font.Get());
    EXPECT_EQ(got.face, c.face) << "the system lacks the font";
    EXPECT_EQ(got.charHeight, c.charHeight);
    // This holds for the link too, whose style asks for the default charset: that resolves through
    // the system locale, so the test needs a Russian one.
    EXPECT_EQ(got.charset, RUSSIAN_CHARSET);
    // The right font being available does not prove that the label uses it, so the painted form is
    // compared as well.
    EXPECT_TRUE(DrawnInFont(*form, c.element, style, c.colour, c.flags));
  }
  for (HWND input : {ControlOf(*form, Form1Element::UserNameField), ControlOf(*form, Form1Element::PartnerBirthDatePicker)}) {
    // The handle belongs to the control's side and is only looked at, so it is not deleted here. A
    // null would mean that the control was never given a font and draws in the system one.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(input, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(FaceOf(font).face, L"MS Sans Serif");
    EXPECT_EQ(FaceOf(font).charHeight, 11);
  }
}

TEST_F(Form1Layout, UserNameFieldHasTheFocusAtFirstShow) {
  EXPECT_EQ(GetFocus(), ControlOf(*form, Form1Element::UserNameField));
}

TEST_F(Form1Layout, TabAndShiftTabWalkTheFourInputsInOrder) {
  // The order runs down one person's column and then the other's: name and date of the user, then
  // name and date of the partner.
  const HWND order[] = {ControlOf(*form, Form1Element::UserNameField), ControlOf(*form, Form1Element::UserBirthDatePicker), ControlOf(*form, Form1Element::PartnerNameField),
                        ControlOf(*form, Form1Element::PartnerBirthDatePicker)};
  ASSERT_EQ(GetFocus(), order[0]);
  for (int step = 1; step <= 4; ++step) {
    PressKey(*form, VK_TAB);
    // The remainder wraps the walk round: Tabs 1, 2 and 3 reach entries 1, 2 and 3, and the fourth
    // returns to entry 0.
    EXPECT_EQ(GetFocus(), order[step % 4]) << "after Tab number " << step;
  }
  for (int step = 1; step <= 4; ++step) {
    PressKey(*form, VK_TAB, /*shift=*/true);
    // Backwards from the first field, where the forward walk ended: step 1 gives 3, the last
    // input, then 2 and 1, and step 4 gives 4 % 4 = 0. A change in the loop above that ends
    // elsewhere would break this one.
    EXPECT_EQ(GetFocus(), order[(4 - step) % 4]) << "after Shift+Tab number " << step;
  }
}

struct HintCase {
  POINT point;
  const char* hint;
};

TEST_F(Form1Layout, HintsOfTheButtonFaceTheClickAreaAndTheInputs) {
  // The click area covers 424 to 457 across and 153 to 186 down, both ends included. The frame is
  // the single pixel around it, so the points on either side of each edge pin the border down
  // exactly.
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
      {{400, 300}, ""},  // nor the info text
  };
  for (const HintCase& c : cases) {
    // Asks for the text directly, with no pointer moved and no tooltip awaited; the next test
    // covers the tooltip on the screen.
    EXPECT_EQ(form->HintAt(c.point), c.hint) << c.point.x << "," << c.point.y;
  }
}

TEST_F(Form1Layout, AHintShowsWhenThePointerRestsOnTheButton) {
  MovePointerTo(*form, POINT{440, 170});
  HWND tip = nullptr;
  // A tooltip appears only after a delay, so messages have to be handled until it is up. The
  // outcome is judged by the handle below, not by the return value.
  RunUntil(*form, [&] {
    HWND candidate = FindWindowW(TOOLTIPS_CLASSW, nullptr);
    // A tooltip window can exist while hidden, so finding one of the right class is not enough.
    if (candidate && IsWindowVisible(candidate)) tip = candidate;
    return tip != nullptr;
  });
  ASSERT_NE(tip, nullptr) << "no hint came up";
  wchar_t text[64] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tooltip copies its text into this buffer, and it reads cbSize to know which form of the
  // structure it was given, so both are set before the call.
  tool.lpszText = text;
  ASSERT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(Text1251From(text), "Прогноз!");
  // Takes the pointer off the button, so that it does not rest there when the next form opens.
  MovePointerToScreen(*form, POINT{2, 2});
}

struct CursorCase {
  POINT point;
  LPCWSTR cursor;
  const char* where;
};

TEST_F(Form1Layout, PointerShapeFollowsTheItemsUnderIt) {
  // The link is fitted to its text, so its centre is worked out from the current bounds instead of
  // being written as fixed numbers.
  const RECT link = BoundsOf(*form, Form1Element::HomePageLink);
  const CursorCase cases[] = {
      {{440, 170}, IDC_HAND, "click area"},
      {{423, 152}, IDC_HAND, "button face's outer frame"},
      {{(link.left + link.right) / 2, (link.top + link.bottom) / 2}, IDC_HAND, "link"},
      {{100, 157}, IDC_IBEAM, "name field"},
      {{410, 170}, IDC_ARROW, "ring"},
      {{400, 300}, IDC_ARROW, "info text"},
      {{20, 400}, IDC_ARROW, "background"},
  };
  for (const CursorCase& c : cases) {
    MovePointerTo(*form, c.point);
    POINT screen = c.point;
    ClientToScreen(form->Handle(), &screen);
    // The window or the child control at that point (not a hint that
    // may be showing there).
    const HWND under = ChildWindowFromPointEx(form->Handle(), c.point, CWP_SKIPINVISIBLE);
    // Asks for the pointer shape explicitly, with the hit code and mouse message Windows would
    // send, so the result does not hang on when the system sends its own. It goes to the child
    // under the point because the name field sets its own I-beam.
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // Loading a system cursor gives a shared handle, the same at every call, so comparing handles
    // compares shapes.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.where;
  }
  MovePointerToScreen(*form, POINT{2, 2});
}

}  // namespace
