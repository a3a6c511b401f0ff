#pragma once
// A transparent text label painted by the window. The text is drawn by the
// system's text drawing with tabs expanded; CR, LF or CR LF start a new line;
// "&" underlines the next character and "&&" draws one "&". A label either
// keeps its size and cuts its text off at the edges, or takes the size of its
// text, keeping its top-left corner.

#include <string>

#include "drawing/font_style.h"
#include "drawing/gdi_object.h"
#include "controls/graphic_item.h"

struct LabelLayout {
  bool WordWrap = false;   // break lines between words to fit the width
  bool Centred = false;    // centre each line in the label's width
  bool FitToText = false;  // take the size of the text
};

class TLabel final : public TGraphicItem {
 public:
  // Colours are COLORREFs; pass GetSysColor(...) for system colours.
  // `bounds` and `font` at 96 dpi.
  TLabel(const RECT& bounds, const FontStyle& font, COLORREF fontColor, LabelLayout layout,
         std::string caption = {});

  void Paint(HDC dc) const override;
  // Paints the text in another colour than its own (high contrast).
  void PaintInColour(HDC dc, COLORREF color) const;
  void SetDpi(UINT dpi) override;

  const std::string& Caption() const { return caption_; }
  // True when the text changed. A fitted label takes its new size here.
  bool SetCaption(std::string caption);

  COLORREF FontColor() const { return fontColor_; }
  // True when the colour changed.
  bool SetFontColor(COLORREF color);

  HFONT Font() const { return font_.Get(); }

 private:
  UINT DrawFlags() const;
  void FitToText();

  FontStyle fontStyle_;
  GdiObject<HFONT> font_;
  COLORREF fontColor_;
  LabelLayout layout_;
  std::string caption_;
};
