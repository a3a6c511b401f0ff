// The first yardstick of the start-up benchmark: the least a Win32 program
// does to show a window of orvessa.exe's size and frame (yardstick_window.h).
#include <windows.h>

#include "yardstick_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  HWND window = yardstick::CreateCentredWindow(instance, L"Minimal");
  ShowWindow(window, show);
  UpdateWindow(window);
  return yardstick::RunMessageLoop();
}
