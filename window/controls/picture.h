#pragma once
// A picture from one of the program's bitmap resources, drawn at its natural
// size at the item's position: at other DPIs the picture drawn for the
// scale, as large as the item. A bitmap that is missing draws nothing.

#include "drawing/gdi_object.h"
#include "controls/graphic_item.h"

class TImage final : public TGraphicItem {
 public:
  // `bounds` at 96 dpi: the picture's natural size there.
  TImage(HINSTANCE instance, const wchar_t* resourceName, const RECT& bounds);

  void Paint(HDC dc) const override;
  // As it is: a picture that is a shape, not text, stays one (the logo, the
  // button's face); a backdrop gives way to the plain window colour.
  void PaintInHighContrast(HDC dc) const override;
  void SetDpi(UINT dpi) override;

  // A picture behind texts, left out in high contrast.
  bool Backdrop = false;

 private:
  HINSTANCE instance_;
  const wchar_t* resourceName_;
  GdiObject<HBITMAP> bitmap_;
};
