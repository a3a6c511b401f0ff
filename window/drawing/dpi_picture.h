#pragma once
// The window's pictures at the screen's scale: the 96-dpi bitmap resource as
// it is, or the drawing made for the nearest of the larger scales (a PNG
// resource), each brought to the exact size the layout asks for by area
// averaging when the dpi lies between the drawn scales.

#include <windows.h>

#include "drawing/gdi_object.h"

// The picture `baseName` ("BACKGROUND", "LOGO", "BUTTONFACE") drawn for the scale nearest to `dpi`,
// exactly MulDiv(width96, dpi, 96) x MulDiv(height96, dpi, 96) pixels, as a 24-bit top-down DIB section.
// At 96 dpi it is the untouched 24-bit BMP resource. Null when the resource is missing or undecodable.
//
// It works on any thread. On one with a ComApartment (the window's) it
// decodes with the apartment's imaging factory; on any other, COM and a
// factory are made for the call and released again. The 96-dpi picture at
// its own size needs neither COM nor the imaging component.
GdiObject<HBITMAP> LoadPictureForDpi(HINSTANCE instance, const wchar_t* baseName,
                                     int width96, int height96, UINT dpi);

// The dpi of the drawn scale that LoadPictureForDpi starts from: the nearest
// of 96, 120, 144, 168 and 192 (100 to 200 %), the larger one when `dpi` lies
// midway.
UINT NearestDrawnDpi(UINT dpi);
