#pragma once
// Loads one of Windows' own libraries at run time, from the system's folder
// only: the default search looks in the program's own folder first, where a
// library of the same name could have been put (a program's folder can be
// writable: a download folder). Used by the delay-load hooks and by the
// link's shell call.

#include <windows.h>

// `name` is the library's file name, such as L"shell32.dll"; nullptr (with
// GetLastError set) when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);
