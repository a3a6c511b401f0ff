// Form1 made on a screen of 144 dpi (see run_at_dpi_main.cpp): the window
// comes up at one and a half times its size, every item and control in its
// scaled place, and works there as at 96 dpi.

#include <windows.h>

#include <gtest/gtest.h>

#include "main_window/form1_layout.h"
#include "form_test_support.h"

namespace {

namespace layout = Form1Layout;
constexpr UINT kDpi = 144;

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(Form1MadeAt144Dpi, ComesUpAtTheScaleCentredWithEveryItemAndControlInItsPlace) {
  auto form = MakeShownForm();
  ASSERT_EQ(form->Dpi(), kDpi) << "the test process does not see the screen's DPI";
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 885);
  EXPECT_EQ(client.bottom, 876);

  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  EXPECT_LE(std::abs(frame.left + frame.right - GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(std::abs(frame.top + frame.bottom - GetSystemMetrics(SM_CYSCREEN)), 1);

  const RECT button = BoundsOf(*form, Form1Element::ForecastButton);
  const RECT expectedRing = ScaledBox(layout::kForecastButtonRing, kDpi);
  EXPECT_TRUE(EqualRect(&button, &expectedRing));
  const RECT clickArea = ScaledBox(layout::kForecastButton, kDpi);
  RECT edit;
  GetWindowRect(ControlOf(*form, Form1Element::PartnerBirthDatePicker), &edit);
  MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&edit), 2);
  const RECT expectedEdit = ScaledBox(layout::kPartnerBirthDatePicker, kDpi);
  EXPECT_TRUE(EqualRect(&edit, &expectedEdit));

  // The pictures fill their scaled places: the button face's green at its
  // centre, the background's white band behind the title.
  const Rendering shown = Rendering::Of(*form);
  const POINT face = Centre(BoundsOf(*form, Form1Element::ForecastButtonFace));
  const COLORREF green = shown.At(face.x - 10, face.y - 10);
  EXPECT_GT(GetGValue(green), GetRValue(green) + 40);
  EXPECT_EQ(shown.At(ScaledLength(450, kDpi), ScaledLength(20, kDpi)), RGB(255, 255, 255));
  EXPECT_EQ(form->HintAt(Centre(button)), "Прогноз!");
  EXPECT_EQ(form->HintAt(POINT{clickArea.left, clickArea.top}), "Прогноз!");
  EXPECT_EQ(form->HintAt(POINT{clickArea.right - 1, clickArea.bottom - 1}), "Прогноз!");
}

TEST(Form1MadeAt144Dpi, TheRingTurnsRedUnderThePointerAndBackWhenItLeaves) {
  auto form = MakeShownForm();
  MovePointerTo(*form, Centre(BoundsOf(*form, Form1Element::ForecastButton)));
  EXPECT_EQ(RingColour(*form), RGB(255, 0, 0));
  MovePointerTo(*form, POINT{ScaledLength(150, kDpi), ScaledLength(400, kDpi)});
  EXPECT_EQ(RingColour(*form), RGB(171, 47, 20));
  MovePointerToScreen(*form, POINT{1, 1});
}

}  // namespace
