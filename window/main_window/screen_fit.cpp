#include "main_window/screen_fit.h"

#include <algorithm>

#include "drawing/dpi_scale.h"
#include "drawing/newer_user32.h"

SIZE FrameSizeAround(SIZE client, DWORD style, DWORD exStyle, UINT frameDpi) {
  // Looked up at run time: Windows before 10 1607 has no per-dpi frames,
  // and draws every frame at the system's dpi, as AdjustWindowRectEx gives.
  static const auto adjustForDpi =
      NewerUser32Function<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, frameDpi)) {
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  }
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT area{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return area;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

UINT LargestFittingDpi(UINT monitorDpi, const RECT& workArea,
                       const std::function<SIZE(UINT layoutDpi)>& frameAt) {
  const LONG width = workArea.right - workArea.left;
  const LONG height = workArea.bottom - workArea.top;
  for (UINT dpi = monitorDpi; dpi > kLayoutDpi; --dpi) {
    const SIZE frame = frameAt(dpi);
    if (frame.cx <= width && frame.cy <= height) return dpi;
  }
  return kLayoutDpi;
}

POINT KeptOnWorkArea(POINT topLeft, SIZE frame, const RECT& workArea) {
  // The far edges first, then the near ones, so that the near ones win.
  const LONG left = std::max(workArea.left, std::min(topLeft.x, workArea.right - frame.cx));
  const LONG top = std::max(workArea.top, std::min(topLeft.y, workArea.bottom - frame.cy));
  return POINT{left, top};
}

POINT CentredOnScreen(SIZE frame) {
  return POINT{(GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2};
}
