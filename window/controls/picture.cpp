#include "picture.h"

#include <algorithm>

TImage::TImage(HINSTANCE instance, const wchar_t* resourceName, int left, int top, int width,
               int height)
    : TGraphicItem(RECT{left, top, left + width, top + height}),
      bitmap_(static_cast<HBITMAP>(
          LoadImageW(instance, resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {}

void TImage::Paint(HDC dc) const {
  if (!visible_ || !bitmap_) return;
  BITMAP info{};
  GetObjectW(bitmap_.Get(), sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  {
    SelectedObject picture(source, bitmap_.Get());
    // A picture larger than its item is cut off at the item's edges.
    const int width = std::min<int>(info.bmWidth, bounds_.right - bounds_.left);
    const int height = std::min<int>(info.bmHeight, bounds_.bottom - bounds_.top);
    BitBlt(dc, bounds_.left, bounds_.top, width, height, source, 0, 0, SRCCOPY);
  }
  DeleteDC(source);
}
