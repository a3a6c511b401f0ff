// Form1 in Windows' high-contrast mode. The user has chosen the system's
// colours because the window's own are hard to read, so the painted texts
// are drawn in the window-text colour on a plain window-colour background,
// without the background picture under them. The frames around the inputs
// keep their outline in the text colour. The logo and the button's face
// stay pictures: they are shapes, not text, and the button must still look
// like one. The ring and the link keep showing when the pointer is on them:
// the ring in the text colour at rest and the highlight colour under the
// pointer; the link in the system's link colour, and in the highlight
// colour under the pointer. The input controls follow the mode by themselves.

#include "main_window/form1.h"

namespace {

COLORREF System(int colour) { return GetSysColor(colour); }

}  // namespace

bool TForm1::HighContrastIsOn() {
  HIGHCONTRASTW highContrast{};
  highContrast.cbSize = sizeof highContrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof highContrast, &highContrast, 0) &&
         (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void TForm1::PaintItemsInHighContrast(HDC dc, const RECT& area) const {
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  const HBRUSH plain = GetSysColorBrush(COLOR_WINDOW);
  for (const TGraphicItem* item : paintOrder_) {
    RECT bounds = item->BoundsRect();
    RECT overlap;
    if (item == &backgroundPicture || !IntersectRect(&overlap, &bounds, &area)) continue;
    if (item == &homePageLink) {
      const bool hot = homePageLink.FontColor() == kLinkHoverColour;
      homePageLink.PaintInColour(dc, System(hot ? COLOR_HIGHLIGHT : COLOR_HOTLIGHT));
    } else if (item == &forecastButtonRing) {
      const bool hot = forecastButtonRing.PenColor() == kRingHoverColour;
      forecastButtonRing.PaintInColours(dc, System(hot ? COLOR_HIGHLIGHT : COLOR_WINDOWTEXT), plain);
    } else if (const auto* label = dynamic_cast<const TLabel*>(item)) {
      label->PaintInColour(dc, System(COLOR_WINDOWTEXT));
    } else if (const auto* shape = dynamic_cast<const TShape*>(item)) {
      shape->PaintInColours(dc, System(COLOR_WINDOWTEXT), plain);
    } else {
      item->Paint(dc);
    }
  }
}
