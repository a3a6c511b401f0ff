#include "controls/label.h"

#include <algorithm>
#include <utility>

#include "drawing/dib_section.h"
#include "drawing/text_1251.h"

TLabel::TLabel(const RECT& bounds, const FontStyle& font, COLORREF fontColor, LabelLayout layout,
               std::string caption)
    : TGraphicItem(bounds),
      HotFontColor(fontColor),
      fontStyle_(font),
      font_(CreateFontFrom(font)),
      fontColor_(fontColor),
      layout_(layout),
      caption_(std::move(caption)) {
  if (layout_.FitToText) FitToText();
}

UINT TLabel::DrawFlags() const {
  // No DT_NOPREFIX: the ampersand rule is the system's prefix drawing.
  // No DT_NOCLIP and no ellipsis: text beyond the edges is simply cut off.
  UINT flags = DT_EXPANDTABS;
  if (layout_.WordWrap) flags |= DT_WORDBREAK;
  flags |= layout_.Centred ? DT_CENTER : DT_LEFT;
  return flags;
}

void TLabel::Paint(HDC dc) const { PaintInColour(dc, hot_ ? HotFontColor : fontColor_); }

void TLabel::PaintInHighContrast(HDC dc) const {
  PaintInColour(dc, GetSysColor(hot_ ? COLOR_HIGHLIGHT : HighContrastColor));
}

void TLabel::PaintInColour(HDC dc, COLORREF color) const {
  if (!visible_ || caption_.empty()) return;
  const std::wstring text = WideFrom1251(caption_);
  const SavedDcState saved(dc);
  IntersectClipRect(dc, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
  SelectObject(dc, font_.Get());
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  RECT area = bounds_;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DrawFlags());
}

void TLabel::SetDpi(UINT dpi) {
  TGraphicItem::SetDpi(dpi);
  font_ = CreateFontFrom(fontStyle_, dpi);
  if (layout_.FitToText) FitToText();
}

bool TLabel::SetCaption(std::string caption) {
  if (caption == caption_) return false;
  caption_ = std::move(caption);
  if (layout_.FitToText) FitToText();
  return true;
}

namespace {

// How far right of its start the text reaches as the system draws it with
// `font`, less the overhang of its last letter beyond that letter's
// advance, which a measured width never holds (the label cuts that off, as
// the system's own labels do). Some faces that the system puts in for a
// missing one are drawn wider than it measures them: for those this is
// more than the measured width; for the others it is no more.
int DrawnWidth(HFONT font, const std::wstring& text, UINT flags, SIZE measured) {
  // A colour bitmap like the one the window paints into, white, with room
  // to the right for text drawn wider than measured.
  const int width = measured.cx * 2 + 32;
  const int height = std::max<int>(measured.cy, 1);
  const MemoryDc dc(nullptr);
  const DibSection canvas = MakeDibSection(width, height, 32);
  if (!dc || !canvas.bitmap) return measured.cx;
  void* const bits = canvas.bits;
  const SelectedObject useCanvas(dc.Get(), canvas.bitmap.Get());
  const SelectedObject useFont(dc.Get(), font);
  std::fill_n(static_cast<DWORD*>(bits), static_cast<size_t>(width) * height, 0xFFFFFFu);
  SetTextColor(dc.Get(), RGB(0, 0, 0));
  SetBkMode(dc.Get(), TRANSPARENT);
  RECT area{0, 0, measured.cx, height};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &area, flags | DT_NOCLIP);
  GdiFlush();
  int inkRight = 0;
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = width - 1; x >= inkRight; --x) {
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu) != 0xFFFFFFu) {
        inkRight = x + 1;
        break;
      }
    }
  }
  ABC last{};
  const int overhang = GetCharABCWidthsW(dc.Get(), text.back(), text.back(), &last) && last.abcC < 0
                           ? -last.abcC
                           : 0;
  return inkRight - overhang;
}

}  // namespace

void TLabel::FitToText() {
  // An empty text is measured as one blank, so the label keeps a line's height.
  std::wstring text = WideFrom1251(caption_);
  if (text.empty()) text = L" ";
  // Measured on the screen's own device context, which has the colours of
  // the off-screen bitmap that the window paints into. A bare memory DC
  // has one bit a pixel: there the system draws text without smoothing,
  // and a face put in for one that is missing can come out pixels narrower
  // than it is drawn, which cuts the label's last letters off.
  const ScreenDc dc;
  RECT area = bounds_;
  {
    SelectedObject font(dc.Get(), font_.Get());
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &area, DrawFlags() | DT_CALCRECT);
  }
  const SIZE measured{area.right - area.left, area.bottom - area.top};
  bounds_.right = bounds_.left + std::max<int>(measured.cx, DrawnWidth(font_.Get(), text, DrawFlags(), measured));
  bounds_.bottom = bounds_.top + measured.cy;
}
