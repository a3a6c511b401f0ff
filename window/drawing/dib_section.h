#pragma once
// A device-independent bitmap whose pixels the program reads or writes
// itself, top row first, uncompressed: the pictures scaled for another DPI
// are made in one, and a label finds where its text's ink ends in another.

#include <windows.h>

#include <utility>

#include "drawing/gdi_object.h"

// The header of such a bitmap, `bitsPerPixel` 24 or 32.
inline BITMAPINFO TopDownDibInfo(int width, int height, WORD bitsPerPixel) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitsPerPixel;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

struct DibSection {
  GdiObject<HBITMAP> bitmap;  // null when the system had no room for it
  void* bits = nullptr;
};

inline DibSection MakeDibSection(int width, int height, WORD bitsPerPixel) {
  const BITMAPINFO info = TopDownDibInfo(width, height, bitsPerPixel);
  void* bits = nullptr;
  GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return {};
  return DibSection{std::move(bitmap), bits};
}
