#pragma once
// Pictures and font faces for a DPI, until the drawn pictures for every
// scale and the faces that match them are in: the 96-dpi picture stretched
// to the size, and the layout's own face.

#include <windows.h>

#include "gdi_object.h"

// The picture `baseName` drawn exactly MulDiv(width96, dpi, 96) x
// MulDiv(height96, dpi, 96) pixels, as a 24-bit top-down DIB section. At
// 96 dpi it is the untouched bitmap resource. Null when the resource is
// missing.
GdiObject<HBITMAP> LoadPictureForDpi(HINSTANCE instance, const wchar_t* baseName, int width96,
                                     int height96, UINT dpi);

// The face to draw `layoutFace` with at `dpi`.
const wchar_t* FontFaceForDpi(const wchar_t* layoutFace, UINT dpi);
