// Form1 at other DPIs: told by Windows that its DPI changed, the window takes
// the suggested frame and lays out every item, control and hint at the new
// scale; back at 96 dpi it is pixel for pixel the window it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form1_layout.h"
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
  const std::vector<const TLabel*> fitted{&form->homePageLink, &form->userCaption, &form->titleLabel};
  std::vector<LONG> widthsAt96;
  for (const TLabel* label : fitted) widthsAt96.push_back(label->BoundsRect().right - label->BoundsRect().left);
  ChangeDpi(*form, dpi);
  EXPECT_EQ(form->Dpi(), dpi);
  const SIZE client = ClientOf(form->Handle());
  EXPECT_EQ(client.cx, GetParam().client.cx);
  EXPECT_EQ(client.cy, GetParam().client.cy);

  struct Fixed {
    const char* name;
    const TGraphicItem& item;
    RECT box96;
  };
  for (const Fixed& c : {Fixed{"backgroundPicture", form->backgroundPicture, layout::kBackgroundPicture},
                         Fixed{"userFrame", form->userFrame, layout::kUserFrame},
                         Fixed{"partnerFrame", form->partnerFrame, layout::kPartnerFrame},
                         Fixed{"logoPicture", form->logoPicture, layout::kLogoPicture},
                         Fixed{"subtitleLabel", form->subtitleLabel, layout::kSubtitleLabel},
                         Fixed{"horoscopeText", form->horoscopeText, layout::kHoroscopeText},
                         Fixed{"pairLine", form->pairLine, layout::kPairLine},
                         Fixed{"verdictLabel", form->verdictLabel, layout::kVerdictLabel},
                         Fixed{"forecastButtonRing", form->forecastButtonRing, layout::kForecastButtonRing},
                         Fixed{"forecastButtonFace", form->forecastButtonFace, layout::kForecastButtonFace},
                         Fixed{"forecastButton", form->forecastButton, layout::kForecastButton}}) {
    const RECT expected = ScaledBox(c.box96, dpi);
    const RECT got = c.item.BoundsRect();
    EXPECT_TRUE(EqualRect(&got, &expected)) << c.name << " " << got.left << "," << got.top << ","
                                            << got.right << "," << got.bottom;
  }
  // Labels that take the size of their text keep their scaled corner and
  // grow with their font.
  const RECT fittedBoxes96[] = {layout::kHomePageLink, layout::kUserCaption, layout::kTitleLabel};
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    const RECT got = fitted[i]->BoundsRect();
    EXPECT_EQ(got.left, ScaledLength(fittedBoxes96[i].left, dpi)) << i;
    EXPECT_EQ(got.top, ScaledLength(fittedBoxes96[i].top, dpi)) << i;
    EXPECT_GT(got.right - got.left, widthsAt96[i]) << i;
  }
  for (const auto& [control, box96] : {std::pair<HWND, RECT>{form->userNameField.Handle(), layout::kUserNameField},
                                       {form->userBirthDatePicker.Handle(), layout::kUserBirthDatePicker},
                                       {form->partnerNameField.Handle(), layout::kPartnerNameField},
                                       {form->partnerBirthDatePicker.Handle(), layout::kPartnerBirthDatePicker}}) {
    const RECT expected = ScaledBox(box96, dpi);
    const RECT got = RectInClient(form->Handle(), control);
    EXPECT_TRUE(EqualRect(&got, &expected)) << got.left << "," << got.top << "," << got.right << ","
                                            << got.bottom;
  }
  EXPECT_EQ(FontHeightOf(form->horoscopeText.Font()), -ScaledLength(12, dpi));
  EXPECT_EQ(FontHeightOf(form->titleLabel.Font()), -ScaledLength(21, dpi));
  EXPECT_EQ(FontHeightOf(reinterpret_cast<HFONT>(SendMessageW(form->userNameField.Handle(), WM_GETFONT, 0, 0))),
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

  EXPECT_EQ(form->HintAt(Centre(form->forecastButton.BoundsRect())), "Прогноз!");
  const RECT face = form->forecastButtonFace.BoundsRect();
  EXPECT_EQ(form->HintAt(POINT{face.left, Centre(face).y}), "Получить прогноз");
  EXPECT_EQ(form->HintAt(Centre(ScaledBox(layout::kPartnerNameField, 144))), "Имя");
  EXPECT_EQ(form->HintAt(POINT{ScaledLength(410, 144), ringMiddle}), "");

  // The ring turns red under the pointer where the click area now is.
  MovePointerTo(*form, Centre(form->forecastButton.BoundsRect()));
  EXPECT_EQ(form->forecastButtonRing.PenColor(), RGB(255, 0, 0));
  MovePointerTo(*form, POINT{ScaledLength(150, 144), ScaledLength(400, 144)});
  EXPECT_EQ(form->forecastButtonRing.PenColor(), RGB(171, 47, 20));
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
  const RECT edit = RectInClient(form->Handle(), form->userNameField.Handle());
  const RECT expected = layout::kUserNameField;
  EXPECT_TRUE(EqualRect(&edit, &expected));
}

}  // namespace
