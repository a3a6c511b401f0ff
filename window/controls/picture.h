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
  void SetDpi(UINT dpi) override;
  bool HasPicture() const { return static_cast<bool>(bitmap_); }

 private:
  HINSTANCE instance_;
  const wchar_t* resourceName_;
  GdiObject<HBITMAP> bitmap_;
};
