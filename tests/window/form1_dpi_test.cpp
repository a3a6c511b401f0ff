// Form1 at other DPIs: told by Windows that its DPI changed, the window goes
// to the suggested top-left with the exact frame around its client area at
// the new scale, lays out every item, control and hint there and gives each
// control its new font before its new size; back at 96 dpi it is pixel for
// pixel the window it was.

// The per-DPI functions of Windows 10 that the test computes its frames
// and fonts with, which the program itself looks up at run time.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window/form1_layout.h"
#include "form_test_support.h"

namespace {

namespace layout = Form1Layout;

RECT RectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What Windows sends when the window reaches a monitor of another DPI: the
// new DPI and a frame for it, here the present frame around the client
// area that the layout has at that DPI.
void ChangeDpi(TForm1& form, UINT dpi) {
  RECT frame, client;
  GetWindowRect(form.Handle(), &frame);
  GetClientRect(form.Handle(), &client);
  const int borderWidth = (frame.right - frame.left) - client.right;
  const int borderHeight = (frame.bottom - frame.top) - client.bottom;
  RECT suggested{frame.left, frame.top,
                 frame.left + ScaledLength(layout::kClientWidth, dpi) + borderWidth,
                 frame.top + ScaledLength(layout::kClientHeight, dpi) + borderHeight};
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RunUntilIdle(form);
}

// What Windows suggests when the window reaches a monitor of another DPI:
// the whole frame scaled, caption and borders with the client area, at the
// top-left where the window now goes.
RECT SuggestedByWindows(HWND window, UINT fromDpi, UINT toDpi, POINT topLeft) {
  RECT frame;
  GetWindowRect(window, &frame);
  return RECT{topLeft.x, topLeft.y,
              topLeft.x + MulDiv(frame.right - frame.left, static_cast<int>(toDpi), static_cast<int>(fromDpi)),
              topLeft.y + MulDiv(frame.bottom - frame.top, static_cast<int>(toDpi), static_cast<int>(fromDpi))};
}

void ChangeDpiAsWindows(TForm1& form, UINT toDpi, POINT topLeft) {
  RECT suggested = SuggestedByWindows(form.Handle(), form.Dpi(), toDpi, topLeft);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(toDpi, toDpi), reinterpret_cast<LPARAM>(&suggested));
  RunUntilIdle(form);
}

// The frame around the client area of the layout at a DPI, as the system
// makes it for the window's styles at that DPI.
SIZE FrameAt(HWND window, UINT dpi) {
  RECT frame{0, 0, ScaledLength(layout::kClientWidth, dpi), ScaledLength(layout::kClientHeight, dpi)};
  EXPECT_TRUE(AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi));
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

SIZE ClientOf(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

int FontHeightOf(HFONT font) {
  LOGFONTW description{};
  GetObjectW(font, sizeof description, &description);
  return description.lfHeight;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class Form1Dpi : public ::testing::Test {
 protected:
  void SetUp() override { form = MakeShownForm(); }
  std::shared_ptr<TForm1> form;
};

struct DpiCase {
  UINT dpi;
  SIZE client;
};

class Form1AtDpi : public Form1Dpi, public testing::WithParamInterface<DpiCase> {};

TEST_P(Form1AtDpi, TheClientAreaAndEveryItemAndControlTakeTheScale) {
  const UINT dpi = GetParam().dpi;
  const std::vector<Form1Element> fitted{Form1Element::HomePageLink, Form1Element::UserCaption, Form1Element::Title};
  std::vector<LONG> widthsAt96;
  for (Form1Element label : fitted) {
    widthsAt96.push_back(BoundsOf(*form, label).right - BoundsOf(*form, label).left);
  }
  ChangeDpi(*form, dpi);
  EXPECT_EQ(form->Dpi(), dpi);
  const SIZE client = ClientOf(form->Handle());
  EXPECT_EQ(client.cx, GetParam().client.cx);
  EXPECT_EQ(client.cy, GetParam().client.cy);

  struct Fixed {
    const char* name;
    Form1Element element;
    RECT box96;
  };
  // The button is its ring; its click area follows the scale too (the
  // hints' test at 144 dpi finds it).
  for (const Fixed& c : {Fixed{"backgroundPicture", Form1Element::BackgroundPicture, layout::kBackgroundPicture},
                         Fixed{"userFrame", Form1Element::UserFrame, layout::kUserFrame},
                         Fixed{"partnerFrame", Form1Element::PartnerFrame, layout::kPartnerFrame},
                         Fixed{"logoPicture", Form1Element::LogoPicture, layout::kLogoPicture},
                         Fixed{"subtitleLabel", Form1Element::Subtitle, layout::kSubtitleLabel},
                         Fixed{"infoText", Form1Element::InfoText, layout::kInfoText},
                         Fixed{"pairLine", Form1Element::PairLine, layout::kPairLine},
                         Fixed{"verdictLabel", Form1Element::Verdict, layout::kVerdictLabel},
                         Fixed{"forecastButton", Form1Element::ForecastButton, layout::kForecastButtonRing},
                         Fixed{"forecastButtonFace", Form1Element::ForecastButtonFace, layout::kForecastButtonFace}}) {
    const RECT expected = ScaledBox(c.box96, dpi);
    const RECT got = BoundsOf(*form, c.element);
    EXPECT_TRUE(EqualRect(&got, &expected)) << c.name << " " << got.left << "," << got.top << ","
                                            << got.right << "," << got.bottom;
  }
  // Labels that take the size of their text keep their scaled corner and
  // grow with their font.
  const RECT fittedBoxes96[] = {layout::kHomePageLink, layout::kUserCaption, layout::kTitleLabel};
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    const RECT got = BoundsOf(*form, fitted[i]);
    EXPECT_EQ(got.left, ScaledLength(fittedBoxes96[i].left, dpi)) << i;
    EXPECT_EQ(got.top, ScaledLength(fittedBoxes96[i].top, dpi)) << i;
    EXPECT_GT(got.right - got.left, widthsAt96[i]) << i;
  }
  for (const auto& [element, box96] : {std::pair<Form1Element, RECT>{Form1Element::UserNameField, layout::kUserNameField},
                                       {Form1Element::UserBirthDatePicker, layout::kUserBirthDatePicker},
                                       {Form1Element::PartnerNameField, layout::kPartnerNameField},
                                       {Form1Element::PartnerBirthDatePicker, layout::kPartnerBirthDatePicker}}) {
    const HWND control = ControlOf(*form, element);
    const RECT expected = ScaledBox(box96, dpi);
    const RECT got = RectInClient(form->Handle(), control);
    const RECT listed = BoundsOf(*form, element);
    EXPECT_TRUE(EqualRect(&listed, &expected)) << "the window's table has another place";
    EXPECT_TRUE(EqualRect(&got, &expected)) << got.left << "," << got.top << "," << got.right << ","
                                            << got.bottom;
  }
  // The texts in their fonts at the new scale.
  EXPECT_TRUE(DrawnInFont(*form, Form1Element::InfoText, layout::kTextFont, RGB(255, 255, 255),
                          DT_EXPANDTABS | DT_WORDBREAK));
  EXPECT_TRUE(DrawnInFont(*form, Form1Element::Title, layout::kTitleFont, GetSysColor(COLOR_WINDOWTEXT),
                          DT_EXPANDTABS));
  EXPECT_EQ(FontHeightOf(reinterpret_cast<HFONT>(SendMessageW(ControlOf(*form, Form1Element::UserNameField), WM_GETFONT, 0, 0))),
            -ScaledLength(11, dpi));
}

INSTANTIATE_TEST_SUITE_P(Scales, Form1AtDpi,
                         testing::Values(DpiCase{144, {885, 876}}, DpiCase{192, {1180, 1168}},
                                         DpiCase{120, {738, 730}}),
                         [](const testing::TestParamInfo<DpiCase>& info) {
                           return std::to_string(info.param.dpi) + "dpi";
                         });

TEST_F(Form1Dpi, AtOneAndAHalfTimesThePenTheHintsAndThePointerFollowTheScale) {
  ChangeDpi(*form, 144);
  const Rendering shown = Rendering::Of(*form);
  // The ring's pen: 3 pixels at 96 dpi, 5 (4.5 rounded) at 144, from x 609.
  const int ringMiddle = ScaledLength(137, 144) + ScaledLength(67, 144) / 2;
  for (int x = 610; x < 613; ++x) EXPECT_EQ(shown.At(x, ringMiddle), RGB(171, 47, 20)) << x;
  EXPECT_EQ(shown.At(ScaledLength(406, 144) + 8, ringMiddle), RGB(255, 255, 255));

  EXPECT_EQ(form->HintAt(Centre(BoundsOf(*form, Form1Element::ForecastButton))), "Прогноз!");
  const RECT face = BoundsOf(*form, Form1Element::ForecastButtonFace);
  EXPECT_EQ(form->HintAt(POINT{face.left, Centre(face).y}), "Получить прогноз");
  EXPECT_EQ(form->HintAt(Centre(ScaledBox(layout::kPartnerNameField, 144))), "Имя");
  EXPECT_EQ(form->HintAt(POINT{ScaledLength(410, 144), ringMiddle}), "");

  // The ring turns red under the pointer where the click area now is.
  MovePointerTo(*form, Centre(BoundsOf(*form, Form1Element::ForecastButton)));
  EXPECT_EQ(RingColour(*form), RGB(255, 0, 0));
  MovePointerTo(*form, POINT{ScaledLength(150, 144), ScaledLength(400, 144)});
  EXPECT_EQ(RingColour(*form), RGB(171, 47, 20));
  MovePointerToScreen(*form, POINT{1, 1});
}

TEST_F(Form1Dpi, BackAt96DpiTheWindowIsPixelForPixelWhatItWas) {
  const Rendering before = Rendering::Of(*form);
  RECT frameBefore;
  GetWindowRect(form->Handle(), &frameBefore);
  ChangeDpi(*form, 144);
  ChangeDpi(*form, 96);
  EXPECT_EQ(form->Dpi(), 96u);
  const Rendering after = Rendering::Of(*form);
  ASSERT_EQ(after.Width(), before.Width());
  ASSERT_EQ(after.Height(), before.Height());
  int differing = 0;
  for (int y = 0; y < before.Height(); ++y) {
    for (int x = 0; x < before.Width(); ++x) differing += before.At(x, y) != after.At(x, y);
  }
  EXPECT_EQ(differing, 0);
  const RECT edit = RectInClient(form->Handle(), ControlOf(*form, Form1Element::UserNameField));
  const RECT expected = layout::kUserNameField;
  EXPECT_TRUE(EqualRect(&edit, &expected));
}

TEST_F(Form1Dpi, AskedForItsSizeAtAnotherDpiItGivesTheFrameAroundTheExactClientArea) {
  for (UINT dpi : {120u, 144u, 168u, 192u}) {
    SIZE answer{};
    EXPECT_TRUE(SendMessageW(form->Handle(), WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&answer)));
    const SIZE expected = FrameAt(form->Handle(), dpi);
    EXPECT_EQ(answer.cx, expected.cx) << dpi;
    EXPECT_EQ(answer.cy, expected.cy) << dpi;
  }
}

TEST_F(Form1Dpi, TakesTheSuggestedTopLeftWithTheExactClientAreaWhateverSizeWindowsSuggests) {
  struct Step {
    UINT dpi;
    POINT topLeft;
  };
  // Round the monitors and back: 96, 144, 192, 96.
  RECT frameAt96;
  GetWindowRect(form->Handle(), &frameAt96);
  for (const Step& step : {Step{144, {40, 30}}, Step{192, {10, 20}}, Step{96, {200, 100}}}) {
    SCOPED_TRACE(step.dpi);
    const RECT suggested = SuggestedByWindows(form->Handle(), form->Dpi(), step.dpi, step.topLeft);
    ChangeDpiAsWindows(*form, step.dpi, step.topLeft);
    EXPECT_EQ(form->Dpi(), step.dpi);
    RECT frame;
    GetWindowRect(form->Handle(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    const SIZE client = ClientOf(form->Handle());
    EXPECT_EQ(client.cx, ScaledLength(layout::kClientWidth, step.dpi));
    EXPECT_EQ(client.cy, ScaledLength(layout::kClientHeight, step.dpi));
  }
  const SIZE client = ClientOf(form->Handle());
  EXPECT_EQ(client.cx, 590);
  EXPECT_EQ(client.cy, 584);
  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  EXPECT_EQ(frame.right - frame.left, frameAt96.right - frameAt96.left);
  EXPECT_EQ(frame.bottom - frame.top, frameAt96.bottom - frameAt96.top);
}

// The fonts the controls hold, read back from them.
HFONT FontOf(HWND control) { return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)); }
HFONT CalendarFontOf(HWND picker) { return reinterpret_cast<HFONT>(SendMessageW(picker, DTM_GETMCFONT, 0, 0)); }

HWND HintWindowOf(HWND window) {
  struct Search {
    HWND owner, found;
  } search{window, nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND candidate, LPARAM found) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(found);
        wchar_t className[32] = {};
        GetClassNameW(candidate, className, 32);
        if (lstrcmpiW(className, TOOLTIPS_CLASSW) == 0 && GetWindow(candidate, GW_OWNER) == s.owner) {
          s.found = candidate;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The height of the system's status font, which hints show in, at a DPI.
int StatusFontHeightAt(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  EXPECT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi));
  return metrics.lfStatusFont.lfHeight;
}

// Notes, each time a control is moved or sized, whether the font it holds
// then is a live font of the height asked for.
struct FontAtMove {
  static inline int wantedHeight = 0;
  static inline int moves = 0;
  static inline int wrongFonts = 0;
  static LRESULT CALLBACK Watch(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
    if (message == WM_WINDOWPOSCHANGING &&
        !(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOSIZE)) {
      ++moves;
      const HFONT font = FontOf(control);
      if (GetObjectType(font) != OBJ_FONT || FontHeightOf(font) != wantedHeight) ++wrongFonts;
    }
    return DefSubclassProc(control, message, wParam, lParam);
  }
};

TEST_F(Form1Dpi, EveryControlTheCalendarsAndTheHintsHoldTheFontOfTheScale) {
  ASSERT_TRUE(RunUntil(*form, [&] { return HintWindowOf(form->Handle()) != nullptr; }));
  const HWND hints = HintWindowOf(form->Handle());
  const HWND controls[] = {ControlOf(*form, Form1Element::UserNameField), ControlOf(*form, Form1Element::UserBirthDatePicker),
                           ControlOf(*form, Form1Element::PartnerNameField), ControlOf(*form, Form1Element::PartnerBirthDatePicker)};
  const HWND pickers[] = {ControlOf(*form, Form1Element::UserBirthDatePicker), ControlOf(*form, Form1Element::PartnerBirthDatePicker)};
  for (UINT dpi : {96u, 144u}) {
    SCOPED_TRACE(dpi);
    if (dpi != 96) {
      FontAtMove::wantedHeight = -ScaledLength(11, dpi);
      FontAtMove::moves = FontAtMove::wrongFonts = 0;
      for (HWND control : controls) SetWindowSubclass(control, FontAtMove::Watch, 1, 0);
      ChangeDpi(*form, dpi);
      for (HWND control : controls) RemoveWindowSubclass(control, FontAtMove::Watch, 1);
      EXPECT_GE(FontAtMove::moves, 4);
      EXPECT_EQ(FontAtMove::wrongFonts, 0) << "a control was sized holding the old or a deleted font";
    }
    const HFONT font = FontOf(controls[0]);
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(FontHeightOf(font), -ScaledLength(11, dpi));
    for (HWND control : controls) EXPECT_EQ(FontOf(control), font);
    for (HWND picker : pickers) EXPECT_EQ(CalendarFontOf(picker), font) << "the drop-down calendar's font";
    const HFONT hintFont = FontOf(hints);
    EXPECT_EQ(GetObjectType(hintFont), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(FontHeightOf(hintFont), StatusFontHeightAt(dpi));
  }
}

}  // namespace
