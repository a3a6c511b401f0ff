/*
 * Loads a bitmap resource and, at any DPI but 96, returns a stretched 24-bit copy of it; font
 * faces pass through unchanged.
 */
#include "art_stand_in.h"

GdiObject<HBITMAP> LoadPictureForDpi(HINSTANCE instance, const wchar_t* baseName, int width96,
                                     int height96, UINT dpi) {
  GdiObject<HBITMAP> original(static_cast<HBITMAP>(
      LoadImageW(instance, baseName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!original || dpi == 96) return original;
  // Rounded to the nearest pixel: a width of 25 at 144 dpi gives 37.5, so 38.
  const int width = MulDiv(width96, static_cast<int>(dpi), 96);
  const int height = MulDiv(height96, static_cast<int>(dpi), 96);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject<HBITMAP> scaled(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!scaled) return scaled;
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  {
    SelectedObject from(source, original.Get());
    SelectedObject to(target, scaled.Get());
    BITMAP natural{};
    GetObjectW(original.Get(), sizeof natural, &natural);
    SetStretchBltMode(target, HALFTONE);
    // SetStretchBltMode with HALFTONE requires the brush origin to be set again afterwards, or the
    // brush can come out misaligned.
    SetBrushOrgEx(target, 0, 0, nullptr);
    StretchBlt(target, 0, 0, width, height, source, 0, 0, natural.bmWidth, natural.bmHeight,
               SRCCOPY);
  }
  // The scope above has already put the old bitmaps back, so neither picture is still selected
  // when its DC goes.
  DeleteDC(target);
  DeleteDC(source);
  return scaled;
}

const wchar_t* FontFaceForDpi(const wchar_t* layoutFace, UINT) { return layoutFace; }
