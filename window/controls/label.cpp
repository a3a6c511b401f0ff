#include "label.h"

#include <utility>

#include "text_1251.h"

TLabel::TLabel(const RECT& bounds, const FontStyle& font, COLORREF fontColor, LabelLayout layout,
               std::string caption)
    : TGraphicItem(bounds),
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

void TLabel::Paint(HDC dc) const {
  if (!visible_ || caption_.empty()) return;
  const std::wstring text = WideFrom1251(caption_);
  const SavedDcState saved(dc);
  IntersectClipRect(dc, bounds_.left, bounds_.top, bounds_.right, bounds_.bottom);
  SelectObject(dc, font_.Get());
  SetTextColor(dc, fontColor_);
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

bool TLabel::SetFontColor(COLORREF color) {
  if (color == fontColor_) return false;
  fontColor_ = color;
  return true;
}

void TLabel::FitToText() {
  // An empty text is measured as one blank, so the label keeps a line's height.
  std::wstring text = WideFrom1251(caption_);
  if (text.empty()) text = L" ";
  const MemoryDc dc(nullptr);  // compatible with the screen
  RECT area = bounds_;
  {
    SelectedObject font(dc.Get(), font_.Get());
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &area, DrawFlags() | DT_CALCRECT);
  }
  bounds_.right = bounds_.left + (area.right - area.left);
  bounds_.bottom = bounds_.top + (area.bottom - area.top);
}
