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
  // In the system colour HighContrastColor, or the highlight colour while hot.
  void PaintInHighContrast(HDC dc) const override;
  void SetDpi(UINT dpi) override;

  const std::string& Caption() const { return caption_; }
  // True when the text changed. A fitted label takes its new size here.
  bool SetCaption(std::string caption);

  HFONT Font() const { return font_.Get(); }

  // The text's colour while the pointer is on the label; its own unless set.
  COLORREF HotFontColor;
  // The system colour (COLOR_...) of the text in high contrast.
  int HighContrastColor = COLOR_WINDOWTEXT;

 private:
  void PaintInColour(HDC dc, COLORREF color) const;
  UINT DrawFlags() const;
  void FitToText();

  FontStyle fontStyle_;
  GdiObject<HFONT> font_;
  COLORREF fontColor_;
  LabelLayout layout_;
  std::string caption_;
};
