// A label that takes the size of its text holds all of it: drawn with the
// font it draws with, whatever face the system puts in for the one asked
// for, no part of the text falls outside the label, at 96 dpi and scaled.

#include "controls/label.h"
#include "drawing/dib_section.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// A white 32-bit canvas to paint on, and its pixels.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    DibSection section = MakeDibSection(width, height, 32);
    bits_ = static_cast<DWORD*>(section.bits);
    bitmap_ = std::move(section.bitmap);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_.Get());
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  // The smallest box around every pixel that is not white.
  RECT InkBox() const {
    GdiFlush();
    RECT box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if ((bits_[static_cast<size_t>(y) * width_ + x] & 0xFFFFFF) == 0xFFFFFF) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    return box;
  }

 private:
  int width_, height_;
  HDC dc_;
  GdiObject<HBITMAP> bitmap_;
  HGDIOBJ old_;
  DWORD* bits_ = nullptr;
};

struct FittedCase {
  const wchar_t* face;
  bool bold, underline;
};

class FittedLabel : public testing::TestWithParam<FittedCase> {};

TEST_P(FittedLabel, HoldsAllOfItsTextAsDrawnWithItsOwnFont) {
  const FittedCase& c = GetParam();
  for (UINT dpi : {96u, 120u, 144u, 192u}) {
    for (const char* caption : {"www.orvessa.ru", "Zelvina", "версия: 1.6.0 Build 42 от 18.08.2009",
                                "Ваша избранница/избранник:", "fff///"}) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, " << caption);
      TLabel label(RECT{20, 20, 21, 21}, FontStyle{c.face, 11, c.bold, c.underline, DEFAULT_CHARSET},
                   RGB(0, 0, 0), LabelLayout{.FitToText = true}, caption);
      label.SetDpi(dpi);
      const RECT bounds = label.BoundsRect();
      // The text with the label's font and no clipping at all.
      std::wstring text(64, L'\0');
      text.resize(static_cast<size_t>(MultiByteToWideChar(1251, 0, caption, -1, text.data(), 64) - 1));
      Canvas free(1200, 200);
      SelectObject(free.Dc(), label.Font());
      SetBkMode(free.Dc(), TRANSPARENT);
      RECT area = bounds;
      DrawTextW(free.Dc(), text.c_str(), static_cast<int>(text.size()), &area, DT_EXPANDTABS | DT_LEFT | DT_NOCLIP);
      const RECT ink = free.InkBox();
      ASSERT_LT(ink.left, ink.right) << "nothing drawn";
      // Only the last letter may reach out, by its own overhang, as in any
      // text that the system measures.
      ABC last{};
      const int overhang =
          GetCharABCWidthsW(free.Dc(), text.back(), text.back(), &last) && last.abcC < 0 ? -last.abcC : 0;
      EXPECT_LE(ink.right, bounds.right + overhang)
          << "the text reaches " << ink.right - bounds.right << " px beyond the label";
      EXPECT_GE(ink.left, bounds.left - 1);  // a first letter's overhang to the left
      EXPECT_LE(ink.bottom, bounds.bottom);
      // And the label paints it whole.
      Canvas painted(1200, 200);
      label.Paint(painted.Dc());
      const RECT paintedInk = painted.InkBox();
      EXPECT_GE(paintedInk.right, ink.right - overhang) << "the label cut its text off";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, FittedLabel,
                         testing::Values(FittedCase{L"No Such Face Anywhere", false, false},
                                         FittedCase{L"No Such Face Anywhere", true, true},
                                         FittedCase{L"MS Sans Serif", false, true},
                                         FittedCase{L"Tahoma", false, false},
                                         FittedCase{L"Tahoma", true, true}));

}  // namespace
