#pragma once
// A picture from one of the program's bitmap resources, drawn at its natural
// size at the item's position. A bitmap that is missing draws nothing.

#include "gdi_object.h"
#include "graphic_item.h"

class TImage final : public TGraphicItem {
 public:
  TImage(HINSTANCE instance, const wchar_t* resourceName, int left, int top, int width,
         int height);

  void Paint(HDC dc) const override;
  bool HasPicture() const { return static_cast<bool>(bitmap_); }

 private:
  GdiObject<HBITMAP> bitmap_;
};
