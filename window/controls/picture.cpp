/*
 * Keeps one bitmap loaded for the current DPI and copies it unscaled to the item's top-left
 * corner; a DPI change replaces both the rectangle and the bitmap.
 */
#include "controls/picture.h"

#include <algorithm>

#include "drawing/dpi_picture.h"

TImage::TImage(HINSTANCE instance, const wchar_t* resourceName, const RECT& bounds)
    : TGraphicItem(bounds),
      instance_(instance),
      resourceName_(resourceName),
      bitmap_(LoadPictureForDpi(instance, resourceName, bounds.right - bounds.left,
                                bounds.bottom - bounds.top, kLayoutDpi)) {}

void TImage::SetDpi(UINT dpi) {
  TGraphicItem::SetDpi(dpi);
  // The size comes from the 96-dpi bounds, not the current ones, so rounding does not build up
  // over repeated changes.
  bitmap_ = LoadPictureForDpi(instance_, resourceName_, bounds96_.right - bounds96_.left,
                              bounds96_.bottom - bounds96_.top, dpi);
}

void TImage::PaintInHighContrast(HDC dc) const {
  if (!Backdrop) Paint(dc);
}

void TImage::Paint(HDC dc) const {
  if (!visible_ || !bitmap_) return;
  BITMAP info{};
  GetObjectW(bitmap_.Get(), sizeof info, &info);
  const MemoryDc source(dc);
  // Declared after the DC, so it is destroyed first and deselects the bitmap while the DC still
  // exists.
  SelectedObject picture(source.Get(), bitmap_.Get());
  // A picture larger than its item is cut off at the item's edges.
  const int width = std::min<int>(info.bmWidth, bounds_.right - bounds_.left);
  const int height = std::min<int>(info.bmHeight, bounds_.bottom - bounds_.top);
  BitBlt(dc, bounds_.left, bounds_.top, width, height, source.Get(), 0, 0, SRCCOPY);
}
