#pragma once
// A function of user32 that the oldest Windows the program starts on
// (Windows 7) lacks: looked up at run time rather than imported, so the
// program starts there too and takes the older way where this is null.

#include <windows.h>

template <typename Function>
Function NewerUser32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
