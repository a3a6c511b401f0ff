/*
 * Turns a FontStyle into an owned GDI font.
 */
#include "font_style.h"

GdiObject<HFONT> CreateFontFrom(const FontStyle& style) {
  // Negated, a positive CharHeight means the height of the characters without internal leading.
  return GdiObject<HFONT>(CreateFontW(-style.CharHeight, 0, 0, 0, style.Bold ? FW_BOLD : FW_NORMAL,
                                      FALSE, style.Underline ? TRUE : FALSE, FALSE, style.Charset,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, style.Face));
}
