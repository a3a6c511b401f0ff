/*
 * Makes the GDI font for a FontStyle: the default height of 11 becomes 22 at 192 dpi, and the
 * caller owns the result, empty on failure.
 */
#include "drawing/font_style.h"

#include "drawing/dpi_scale.h"
#include "drawing/font_face.h"

GdiObject<HFONT> CreateFontFrom(const FontStyle& style, UINT dpi) {
  return GdiObject<HFONT>(CreateFontW(-ScaledLength(style.CharHeight, dpi), 0, 0, 0, style.Bold ? FW_BOLD : FW_NORMAL,
                                      FALSE, style.Underline ? TRUE : FALSE, FALSE, style.Charset,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, FontFaceForDpi(style.Face, dpi)));
}
