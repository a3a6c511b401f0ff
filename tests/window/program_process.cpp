/*
 * Runs the program under test as a process of its own and finds its windows from outside. The
 * constructor clears the remembered inputs before the start, and the destructor clears them again
 * once a started process has ended. VisibleWindowOf looks just once, so a window still to come has
 * to be polled for through WaitFor, which dispatches this thread's messages between checks.
 */
#include "program_process.h"

ProgramProcess::ProgramProcess(const std::string& horoscopeAddress) {
  RegDeleteTreeW(HKEY_CURRENT_USER, kRememberedInputsKey);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring commandLine = L"\"" + std::wstring(ORVESSA_AT_ADDRESS_EXE_PATH) + L"\" ";
  for (const char c : horoscopeAddress) commandLine += static_cast<wchar_t>(c);
  // CreateProcessW may write into its command line, so it gets the string's own buffer.
  started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &info_) != FALSE;
}

ProgramProcess::~ProgramProcess() {
  if (!started_) return;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, kProgramPatience);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  RegDeleteTreeW(HKEY_CURRENT_USER, kRememberedInputsKey);
}

namespace {

struct Found {
  DWORD process;
  const wchar_t* className;
  HWND window;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  // The handle is stored before returning FALSE, which ends the enumeration: the first match wins.
  if (process == found.process && lstrcmpW(className, found.className) == 0 && IsWindowVisible(window)) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND VisibleWindowOf(DWORD process, const wchar_t* className) {
  Found found{process, className, nullptr};
  EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

bool WaitFor(HANDLE process, const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + kProgramPatience;
  while (!condition()) {
    if (GetTickCount64() >= deadline) return false;
    // The 50 ms limit makes the condition be tested again even when no message arrives.
    MsgWaitForMultipleObjects(1, &process, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}
