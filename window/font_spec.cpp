/*
 * Makes a GDI font from a FontSpec at its unscaled height; the minus sign asks for character
 * height, not cell height.
 */
#include "font_spec.h"

GdiObject<HFONT> CreateFontFrom(const FontSpec& spec) {
  return GdiObject<HFONT>(CreateFontW(-spec.CharHeight, 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL,
                                      FALSE, spec.Underline ? TRUE : FALSE, FALSE, spec.Charset,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, spec.Face));
}
