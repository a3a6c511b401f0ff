/*
 * Finds the DPI to draw at: Windows' own answer for the window where there is one, else the
 * screen's vertical pixels per inch, else 96.
 */
#include "drawing/dpi_scale.h"

#include "drawing/gdi_object.h"
#include "drawing/newer_user32.h"

UINT SystemDpi() {
  const ScreenDc screen;
  const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

UINT DpiOfWindow(HWND window) {
  // Windows 7 and 8 have no GetDpiForWindow.
  static const auto getDpiForWindow = NewerUser32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (getDpiForWindow) {
    if (const UINT dpi = getDpiForWindow(window)) return dpi;
  }
  return SystemDpi();
}
