#pragma once
// How the window's frame meets the screen: the frame's size around a client
// area at a monitor's dpi, the largest scale of the layout whose frame fits
// a monitor's work area, and where a frame goes so that its caption bar
// stays on the work area, where it can be dragged.

#include <windows.h>

#include <functional>

// The frame's outer size around `client` for a window of these styles
// whose caption and borders are drawn at `frameDpi`.
SIZE FrameSizeAround(SIZE client, DWORD style, DWORD exStyle, UINT frameDpi);

// The work area of a monitor: the screen less the taskbar and the bars
// docked at its edges.
RECT WorkAreaOf(HMONITOR monitor);

// The largest dpi from `monitorDpi` down to 96 whose frame, as `frameAt`
// gives it, fits inside `workArea`; 96 when none fits.
UINT LargestFittingDpi(UINT monitorDpi, const RECT& workArea,
                       const std::function<SIZE(UINT layoutDpi)>& frameAt);

// `topLeft` moved as little as needed for the frame to lie on the work
// area; a frame larger than the work area keeps its top-left corner, and
// with it the caption bar, on it.
POINT KeptOnWorkArea(POINT topLeft, SIZE frame, const RECT& workArea);

// The top-left corner of a frame centred on the primary screen.
POINT CentredOnScreen(SIZE frame);
