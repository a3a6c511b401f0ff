#pragma once
// The window's lengths are given in pixels at 96 dots per inch and drawn at
// the window's DPI: every length is scaled by dpi / 96, rounded to the
// nearest pixel, so at 96 dpi nothing moves by a pixel.

#include <windows.h>

inline constexpr UINT kLayoutDpi = 96;

inline int ScaledLength(int length96, UINT dpi) {
  return MulDiv(length96, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

// A box given by its corner and size: each of the four is scaled on its own,
// so boxes of the same size stay the same size wherever they are.
inline RECT ScaledBox(const RECT& box96, UINT dpi) {
  const int left = ScaledLength(box96.left, dpi);
  const int top = ScaledLength(box96.top, dpi);
  return RECT{left, top, left + ScaledLength(box96.right - box96.left, dpi),
              top + ScaledLength(box96.bottom - box96.top, dpi)};
}

// The system's DPI: the one every window has where the system does not
// tell it per window.
UINT SystemDpi();

// The DPI a window is shown at: the monitor's on Windows 10 and later, the
// system's where the system does not tell it per window.
UINT DpiOfWindow(HWND window);
