// How the system libraries that the program delay-loads are loaded, and
// what happens when one cannot be (cmake/DelayLoad.cmake makes the links).
// COM (ole32) is loaded once the window has shown (program/main.cpp), the
// accessibility and automation libraries (oleacc, oleaut32) at the first
// WM_GETOBJECT, the sockets (ws2_32) at the first fetch.
//
// The delay-load helper finds the two hooks below by their names:
//  - The libraries come from the system's folder only. The helper itself
//    would call LoadLibrary with the default search, which looks in the
//    program's own folder first, where a library of the same name could
//    have been put (a program's folder can be writable: a download folder).
//  - A library that cannot be loaded, or a function missing from one, ends
//    the program with the application's error box, which names them. The
//    helper would raise an exception that nothing catches, a crash the user
//    could make nothing of. The libraries are Windows' own and have been
//    part of every Windows since long before Windows 7, the oldest the
//    program runs on: ws2_32 in particular always exists, or nothing on the
//    system could use the network. So only a damaged system gets here, and
//    as the call that needed the library cannot go on, neither can the
//    program. (Statically imported, such a library would have stopped the
//    program before its start, with the system's own box.)
#include <windows.h>
#include <delayimp.h>

#include <cstdio>
#include <string>

#include "runtime/error_guard.h"
#include "runtime/system_library.h"

namespace {

// The exit code of a program ended for a missing system library.
constexpr UINT kExitCodeMissingSystemLibrary = 1;

std::wstring WideName(const char* name) {
  std::wstring wide;
  for (; *name; ++name) wide.push_back(static_cast<unsigned char>(*name));  // DLL names are ASCII
  return wide;
}

[[noreturn]] void EndForMissingLibrary(unsigned notification, const DelayLoadInfo& info) {
  char text[512];
  if (notification == dliFailLoadLib) {
    std::snprintf(text, sizeof text,
                  "Windows' own library %s could not be loaded (error %lu). Orvessa cannot go on",
                  info.szDll, info.dwLastError);
  } else if (info.dlp.fImportByName) {
    std::snprintf(text, sizeof text,
                  "Windows' own library %s has no function %s (error %lu). Orvessa cannot go on",
                  info.szDll, info.dlp.szProcName, info.dwLastError);
  } else {
    std::snprintf(text, sizeof text,
                  "Windows' own library %s has no function number %lu (error %lu). Orvessa cannot go on",
                  info.szDll, info.dlp.dwOrdinal, info.dwLastError);
  }
  ShowErrorBox(nullptr, text);
  // Ended at once, with no clean-up: this may be any thread, in the middle
  // of any call, with any lock held.
  TerminateProcess(GetCurrentProcess(), kExitCodeMissingSystemLibrary);
  ExitProcess(kExitCodeMissingSystemLibrary);  // were the termination refused
}

FARPROC WINAPI BeforeDelayLoad(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  if (HMODULE module = LoadSystemLibrary(WideName(info->szDll).c_str())) return reinterpret_cast<FARPROC>(module);
  // Not left to the helper, which would try the default search next.
  info->dwLastError = GetLastError();
  EndForMissingLibrary(dliFailLoadLib, *info);
}

FARPROC WINAPI OnDelayLoadFailure(unsigned notification, PDelayLoadInfo info) {
  EndForMissingLibrary(notification, *info);
}

}  // namespace

// MSVC's delayimp.h declares the hooks const, MinGW's does not.
#ifdef _MSC_VER
#define ORVESSA_DELAY_HOOK const PfnDliHook
#else
#define ORVESSA_DELAY_HOOK PfnDliHook
#endif

extern "C" {
ORVESSA_DELAY_HOOK __pfnDliNotifyHook2 = BeforeDelayLoad;
ORVESSA_DELAY_HOOK __pfnDliFailureHook2 = OnDelayLoadFailure;
}
