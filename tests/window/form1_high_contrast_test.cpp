// Form1 in Windows' high-contrast mode (which Wine cannot switch on, so the
// test tells the window it is on): the painted texts in the window-text
// colour on a plain window background, the frames outlined, the ring and
// the link still showing the pointer on them; and once the mode is off
// again, the window exactly as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include "form_test_support.h"

namespace {

constexpr POINT kRingPixel{407, 170};
constexpr POINT kForecastButton{440, 170};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

int PixelsOf(const Rendering& picture, const RECT& area, COLORREF colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += picture.At(x, y) == colour;
  }
  return count;
}

int Differing(const Rendering& a, const Rendering& b) {
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) differing += a.At(x, y) != b.At(x, y);
  }
  return differing;
}

class Form1HighContrast : public testing::Test {
 protected:
  void SetUp() override {
    form = MakeShownForm();
    form->IsHighContrast = [this] { return highContrast; };
  }
  void TearDown() override { MovePointerToScreen(*form, POINT{1, 1}); }

  bool highContrast = false;
  std::shared_ptr<TForm1> form;
};

TEST_F(Form1HighContrast, TextsInTheWindowTextColourOnAPlainBackground) {
  highContrast = true;
  const Rendering shown = Rendering::Of(*form);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  // Where the background picture was, between the items: plain.
  for (const POINT p : {POINT{150, 400}, POINT{10, 560}, POINT{580, 100}, POINT{250, 300}}) {
    EXPECT_EQ(shown.At(p.x, p.y), window) << p.x << "," << p.y;
  }
  // Every painted text, the white ones over the picture too.
  for (Form1Element label : {Form1Element::Title, Form1Element::Subtitle, Form1Element::VersionLine,
                             Form1Element::UserCaption, Form1Element::PartnerCaption, Form1Element::InfoText}) {
    EXPECT_GT(PixelsOf(shown, BoundsOf(*form, label), text), 20) << NameOf(*form, label);
  }
  // The frames keep an outline; the ring in the text colour at rest.
  EXPECT_EQ(shown.At(BoundsOf(*form, Form1Element::UserFrame).left + 1, 170), text);
  EXPECT_EQ(shown.At(kRingPixel.x, kRingPixel.y), text);
  EXPECT_GT(PixelsOf(shown, BoundsOf(*form, Form1Element::HomePageLink), GetSysColor(COLOR_HOTLIGHT)), 20);
}

TEST_F(Form1HighContrast, TheRingAndTheLinkShowThePointerOnThemInTheHighlightColour) {
  highContrast = true;
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  ASSERT_NE(highlight, GetSysColor(COLOR_WINDOWTEXT));
  ASSERT_NE(highlight, GetSysColor(COLOR_HOTLIGHT));
  MovePointerTo(*form, kForecastButton);
  EXPECT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), highlight);
  MovePointerTo(*form, Centre(BoundsOf(*form, Form1Element::HomePageLink)));
  const Rendering shown = Rendering::OfScreen(*form);
  EXPECT_EQ(shown.At(kRingPixel.x, kRingPixel.y), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_GT(PixelsOf(shown, BoundsOf(*form, Form1Element::HomePageLink), highlight), 20);
  EXPECT_EQ(PixelsOf(shown, BoundsOf(*form, Form1Element::HomePageLink), GetSysColor(COLOR_HOTLIGHT)), 0);
}

TEST_F(Form1HighContrast, OnceItIsOffTheWindowIsPixelForPixelWhatItWas) {
  const Rendering paintedBefore = Rendering::Of(*form);
  const Rendering before = Rendering::OfScreen(*form);
  highContrast = true;
  SendMessageW(form->Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  const Rendering contrasted = Rendering::OfScreen(*form);
  EXPECT_GT(Differing(before, contrasted), 1000) << "the change of mode was not painted";
  highContrast = false;
  SendMessageW(form->Handle(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
  const Rendering after = Rendering::OfScreen(*form);
  EXPECT_EQ(Differing(before, after), 0);
  EXPECT_EQ(Differing(paintedBefore, Rendering::Of(*form)), 0);
}

}  // namespace
