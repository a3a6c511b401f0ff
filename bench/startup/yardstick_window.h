#pragma once
// What both yardsticks of the start-up benchmark share: a window of
// orvessa.exe's client size and frame, centred on the screen, whose client
// area is painted in one colour, and the message loop. Built with the same
// compiler and static flags as orvessa.exe.

#include <windows.h>

namespace yardstick {

inline constexpr int kClientWidth = 590;
inline constexpr int kClientHeight = 584;

inline LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The window, made but not shown. Its children, if any, are not painted
// over: the program's window clips them too.
inline HWND CreateCentredWindow(HINSTANCE instance, const wchar_t* caption) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.lpszClassName = L"YardstickWindow";
  RegisterClassW(&window_class);

  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  return CreateWindowExW(WS_EX_DLGMODALFRAME, L"YardstickWindow", caption, style,
                         (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                         (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                         nullptr, instance, nullptr);
}

inline int RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace yardstick
