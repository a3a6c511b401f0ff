#pragma once
// The fonts of the window's items, described as the layout gives them:
// face, character height in pixels, weight, underline and character set.

#include <windows.h>

#include "drawing/gdi_object.h"

struct FontStyle {
  const wchar_t* Face;
  int CharHeight;  // pixels, without the internal leading
  bool Bold = false;
  bool Underline = false;
  BYTE Charset = DEFAULT_CHARSET;
};

// The window's default font: "MS Sans Serif", 8 points at 96 dpi.
inline constexpr FontStyle kDefaultFont{L"MS Sans Serif", 11};

// The font at a DPI: the character height scaled, and the face that draws
// the style sharply there. A negative height asks GDI for that character
// height, as the layout means it.
GdiObject<HFONT> CreateFontFrom(const FontStyle& style, UINT dpi = 96);
