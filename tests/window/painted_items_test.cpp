// How the painted items look: the labels' line breaks, word wrap, centring,
// cut-off edges and ampersands, and the shapes' figures, read from the
// pixels of the window's rendering.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controls/shape.h"
#include "form_test_support.h"
#include "main_window/form1_layout.h"

namespace {

namespace layout = Form1Layout;

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// White text on the rose panel, its smoothed edges included: the panel's
// green and blue stay far below these.
bool IsInk(COLORREF p) { return GetRValue(p) > 140 && GetGValue(p) > 140 && GetBValue(p) > 140; }

// The white text's pixels inside an area of the rendering.
struct Ink {
  std::vector<int> rows;  // rows that hold ink, top to bottom
  RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  int pixels = 0;
};

Ink InkIn(const Rendering& picture, RECT area) {
  Ink ink;
  for (int y = area.top; y < area.bottom; ++y) {
    bool any = false;
    for (int x = area.left; x < area.right; ++x) {
      if (!IsInk(picture.At(x, y))) continue;
      any = true;
      ++ink.pixels;
      ink.box.left = std::min<LONG>(ink.box.left, x);
      ink.box.right = std::max<LONG>(ink.box.right, x + 1);
      ink.box.top = std::min<LONG>(ink.box.top, y);
      ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
    }
    if (any) ink.rows.push_back(y);
  }
  return ink;
}

// Runs of inked rows with blank rows between them: the lines of a text.
int LinesOf(const Ink& ink) {
  int lines = 0;
  for (size_t i = 0; i < ink.rows.size(); ++i) {
    if (i == 0 || ink.rows[i] != ink.rows[i - 1] + 1) ++lines;
  }
  return lines;
}

class PaintedItems : public ::testing::Test {
 protected:
  void SetUp() override { form = MakeShownForm(); }
  Ink PairInk(const std::string& text) {
    form->SetPairText(text);
    return InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::PairLine));
  }
  std::shared_ptr<TForm1> form;
};

TEST_F(PaintedItems, AnAmpersandUnderlinesTheNextLetterAndIsNotDrawn) {
  const Ink plain = PairInk("AB");
  const Ink prefixed = PairInk("A&B");
  ASSERT_GT(plain.pixels, 10);
  // Same letters, same place: the ampersand itself takes no room.
  // (The underline spans the B's whole advance, a pixel past its ink.)
  EXPECT_EQ(prefixed.box.left, plain.box.left);
  EXPECT_NEAR(prefixed.box.right, plain.box.right, 1);
  // The underline lies below the letters, under the B only.
  EXPECT_GT(prefixed.box.bottom, plain.box.bottom);
  const Rendering picture = Rendering::Of(*form);
  const int underlineRow = prefixed.box.bottom - 1;
  int underA = 0, underB = 0;
  const int middle = (plain.box.left + plain.box.right) / 2;
  for (int x = plain.box.left; x < plain.box.right; ++x) {
    if (IsInk(picture.At(x, underlineRow))) (x < middle ? underA : underB)++;
  }
  EXPECT_EQ(underA, 0);
  EXPECT_GE(underB, 4);
}

TEST_F(PaintedItems, TwoAmpersandsDrawOne) {
  const Ink plain = PairInk("AB");
  const Ink doubled = PairInk("A&&B");
  const Ink single = PairInk("A");
  const int ampersandWidth = (doubled.box.right - doubled.box.left) - (plain.box.right - plain.box.left);
  EXPECT_GE(ampersandWidth, 5) << "no & between the letters";
  EXPECT_LT(ampersandWidth, 12) << "more than one & between the letters";
  EXPECT_EQ(doubled.box.bottom, plain.box.bottom) << "an underline where none belongs";
  EXPECT_GT(single.pixels, 0);
}

struct LineBreakCase {
  const char* name;
  const char* text;
};

int LineHeightOf(const FontStyle& style) {
  const GdiObject<HFONT> font = CreateFontFrom(style);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font.Get());
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  DeleteDC(dc);
  return metrics.tmHeight;
}

int TextWidthOf(const FontStyle& style, const std::wstring& text) {
  const GdiObject<HFONT> font = CreateFontFrom(style);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font.Get());
  SIZE size;
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  DeleteDC(dc);
  return size.cx;
}

TEST_F(PaintedItems, CarriageReturnLineFeedOrBothStartANewLine) {
  // The verdict label underlines its text, so a line's ink has a gap of its
  // own above the underline; count lines by height instead.
  form->SetVerdictText("совместимость: 58%");
  const Ink one = InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::Verdict));
  const int lineHeight = LineHeightOf(layout::kVerdictFont);
  const int oneLine = one.box.bottom - one.box.top;
  ASSERT_GT(oneLine, 5);
  const LineBreakCase cases[] = {
      {"CR", "совместимость: 58%\r удачный союз\r(звёзды говорят да)"},
      {"LF", "совместимость: 58%\n удачный союз\n(звёзды говорят да)"},
      {"CR LF", "совместимость: 58%\r\n удачный союз\r\n(звёзды говорят да)"},
  };
  for (const LineBreakCase& c : cases) {
    form->SetVerdictText(c.text);
    const Ink ink = InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::Verdict));
    EXPECT_EQ(ink.box.top, one.box.top) << c.name;
    EXPECT_NEAR(ink.box.bottom - ink.box.top, oneLine + 2 * lineHeight, 2) << c.name;
  }
}

TEST_F(PaintedItems, EachVerdictLineIsCentredOnItsOwn) {
  form->SetVerdictText("совместимость: 58%\r удачный союз\r(звёзды говорят да)");
  const Rendering picture = Rendering::Of(*form);
  const RECT label = BoundsOf(*form, Form1Element::Verdict);
  const int lineHeight = LineHeightOf(layout::kVerdictFont);
  const wchar_t* lines[] = {L"совместимость: 58%", L" удачный союз", L"(звёзды говорят да)"};
  for (int i = 0; i < 3; ++i) {
    const RECT band{label.left, label.top + i * lineHeight, label.right,
                    label.top + (i + 1) * lineHeight};
    const Ink ink = InkIn(picture, band);
    const int width = TextWidthOf(layout::kVerdictFont, lines[i]);
    const int expectedLeft = label.left + ((label.right - label.left) - width) / 2;
    EXPECT_NEAR(ink.box.left, expectedLeft, 3) << i;
    EXPECT_NEAR(ink.box.right, expectedLeft + width, 3) << i;
  }
}

TEST_F(PaintedItems, ThePairLineIsCentredInItsLabel) {
  const Ink ink = PairInk("Иван(Телец) и Мария(Дева)");
  const RECT label = BoundsOf(*form, Form1Element::PairLine);
  const int width = TextWidthOf(layout::kPairFont, L"Иван(Телец) и Мария(Дева)");
  const int expectedLeft = label.left + ((label.right - label.left) - width) / 2;
  // The line starts where centring puts it and its ink stays inside its
  // advance (Wine draws this bold face a few pixels narrower than it
  // measures, so the right end is only bounded).
  EXPECT_NEAR(ink.box.left, expectedLeft, 2);
  EXPECT_LE(ink.box.right, expectedLeft + width + 1);
  EXPECT_GT(ink.box.right, expectedLeft + width - 10);
  EXPECT_GT(ink.box.left, label.left + 20);
}

TEST_F(PaintedItems, APairLineWiderThanItsLabelIsCutOffAtBothEnds) {
  const std::string wide = "Константинопольский(Скорпион) и Александрина(Козерог) навсегда";
  const Ink ink = PairInk(wide);
  const RECT label = BoundsOf(*form, Form1Element::PairLine);
  EXPECT_LE(ink.box.left, label.left + 1);
  EXPECT_GE(ink.box.right, label.right - 1);
  EXPECT_EQ(LinesOf(ink), 1) << "the pair line never wraps";
  const Rendering picture = Rendering::Of(*form);
  const Ink left = InkIn(picture, RECT{label.left - 12, label.top, label.left, label.bottom});
  const Ink right = InkIn(picture, RECT{label.right, label.top, std::min<LONG>(label.right + 12, 590), label.bottom});
  EXPECT_EQ(left.pixels, 0) << "text drawn beyond the left edge";
  EXPECT_EQ(right.pixels, 0) << "text drawn beyond the right edge";
}

TEST_F(PaintedItems, AHoroscopeTallerThanTheInfoTextIsCutOffAtItsBottom) {
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "Звёзды обещают вам удачную неделю и много радости. ";
  form->SetInfoText(tall);
  const RECT label = BoundsOf(*form, Form1Element::InfoText);
  const Rendering picture = Rendering::Of(*form);
  const Ink inside = InkIn(picture, label);
  EXPECT_GE(inside.box.bottom, label.bottom - 8) << "the text does not reach the bottom edge";
  EXPECT_EQ(InkIn(picture, RECT{label.left, label.bottom, label.right, label.bottom + 9}).pixels, 0)
      << "text drawn below the label";
  EXPECT_LE(inside.box.right, label.right);
  EXPECT_GT(LinesOf(inside), 12);
}

TEST_F(PaintedItems, TheInfoTextWrapsBetweenWordsWithinItsWidth) {
  const RECT label = BoundsOf(*form, Form1Element::InfoText);
  const Ink ink = InkIn(Rendering::Of(*form), label);
  EXPECT_GT(LinesOf(ink), 8);
  EXPECT_GT(ink.box.right, label.right - 40) << "lines much shorter than the label";
}

TEST_F(PaintedItems, HiddenAndEmptyLabelsDrawNothing) {
  EXPECT_EQ(InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::PairLine)).pixels, 0);
  EXPECT_EQ(InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::Verdict)).pixels, 0);
  form->SetVerdictText("совместимость: 58%");
  form->SetResultsVisible(false);
  EXPECT_EQ(InkIn(Rendering::Of(*form), BoundsOf(*form, Form1Element::Verdict)).pixels, 0);
}

struct FigureCase {
  const char* name;
  RECT bounds;
  ShapeFigure kind;
  int penWidth;
  RECT figure;
  int corner;
};

TEST_F(PaintedItems, ShapeFiguresSitHalfAPenInsideTheirRectangles) {
  const FigureCase cases[] = {
      {"userFrame", layout::kUserFrame, ShapeFigure::RoundedRectangle, layout::kFramePenWidth,
       {48, 132, 48 + 161, 132 + 82}, 20},
      {"partnerFrame", layout::kPartnerFrame, ShapeFigure::RoundedRectangle, layout::kFramePenWidth,
       {231, 132, 231 + 161, 132 + 82}, 20},
      {"forecastButtonRing", layout::kForecastButtonRing, ShapeFigure::Ellipse, layout::kRingPenWidth,
       {407, 138, 407 + 68, 138 + 65}, 16},
  };
  for (const FigureCase& c : cases) {
    const TShape shape(c.bounds, c.kind, RGB(0, 0, 0), c.penWidth);
    const RECT figure = shape.FigureRect();
    EXPECT_TRUE(EqualRect(&figure, &c.figure)) << c.name << ": " << figure.left << "," << figure.top
                                               << "," << figure.right << "," << figure.bottom;
    EXPECT_EQ(shape.CornerSize(), c.corner) << c.name;
  }
}

TEST_F(PaintedItems, FramesAreWhiteInsideWithTheirPenAroundAndRoundedCorners) {
  const Rendering picture = Rendering::Of(*form);
  const COLORREF pen = RGB(128, 64, 64);
  const COLORREF white = RGB(255, 255, 255);
  // userFrame: 47,131 162x83, pen 2. Its left edge halfway down, then inside.
  EXPECT_EQ(picture.At(47, 172), pen);
  EXPECT_EQ(picture.At(48, 172), pen);
  EXPECT_EQ(picture.At(55, 172), white);
  EXPECT_EQ(picture.At(128, 131), pen);   // top edge
  EXPECT_EQ(picture.At(128, 213), pen);   // bottom edge
  EXPECT_NE(picture.At(47, 131), pen);    // the corner is rounded away
  EXPECT_NE(picture.At(47, 131), white);
  // partnerFrame the same, further right.
  EXPECT_EQ(picture.At(231, 172), pen);
  EXPECT_EQ(picture.At(240, 172), white);
  // forecastButtonRing: a ring in its colour around a white disc behind the button face.
  EXPECT_EQ(picture.At(407, 170), RGB(171, 47, 20));
  EXPECT_EQ(picture.At(415, 170), white);
  EXPECT_NE(picture.At(407, 139), RGB(171, 47, 20));  // an ellipse has no corners
}

TEST_F(PaintedItems, PicturesCoverTheClientButItsBottomRow) {
  const Rendering picture = Rendering::Of(*form);
  // Row 583 lies below the background picture: the button-face colour;
  // elsewhere the pictures cover it.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (const POINT p : {POINT{10, 300}, POINT{300, 582}, Centre(BoundsOf(*form, Form1Element::LogoPicture))}) {
    EXPECT_NE(picture.At(p.x, p.y), face) << p.x << "," << p.y;
  }
  for (int x : {0, 100, 300, 589}) EXPECT_EQ(picture.At(x, 583), face) << x;
  // The button face is a green square.
  const COLORREF button = picture.At(430, 160);
  EXPECT_GT(GetGValue(button), GetRValue(button));
  EXPECT_GT(GetGValue(button), GetBValue(button));
}

}  // namespace
