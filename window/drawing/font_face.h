#pragma once
// Which face draws a layout font at the screen's scale.

#include <windows.h>

// The face to create for a font the layout names `layoutFace`, at `dpi`.
// "MS Sans Serif" is a bitmap font made for 96 dpi, with a few pixel sizes
// only: at any other dpi its texts take "Microsoft Sans Serif", the TrueType
// face of the same design that Windows has, or "Tahoma" where that face is
// missing (Wine ships Tahoma, Windows' own TrueType successor of the design,
// and no "Microsoft Sans Serif"). Every other face scales as it is and comes
// back unchanged; at 96 dpi so does "MS Sans Serif".
const wchar_t* FontFaceForDpi(const wchar_t* layoutFace, UINT dpi);
