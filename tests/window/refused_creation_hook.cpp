// Linked into a test copy of orvessa.exe (orvessa_refusing_windows.exe):
// the system refuses to make any window of the class named by the
// environment variable ORVESSA_REFUSED_CLASS, as one out of window handles
// or without the common controls does. The text of every message box the
// program then shows is appended to the file ORVESSA_BOX_FILE (UTF-16, one
// line a box) and the box is closed with its OK button.
//
// The hook is put on the program's thread before WinMain runs, by a static
// object of this file.

#include <windows.h>

#include <string>

namespace {

HHOOK g_hook = nullptr;

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

const std::wstring& RefusedClass() {
  static const std::wstring name = Variable(L"ORVESSA_REFUSED_CLASS");
  return name;
}

BOOL CALLBACK NoteStaticText(HWND child, LPARAM text) {
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  if (lstrcmpiW(className, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
    wchar_t buffer[512] = {};
    GetWindowTextW(child, buffer, 512);
    *reinterpret_cast<std::wstring*>(text) = buffer;
  }
  return TRUE;
}

void WriteBoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, NoteStaticText, reinterpret_cast<LPARAM>(&text));
  text += L"\n";
  const HANDLE file = CreateFileW(Variable(L"ORVESSA_BOX_FILE").c_str(), FILE_APPEND_DATA, 0,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

LRESULT CALLBACK OnWindowEvent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    // The class by the window's own record: the name it was asked by may
    // have become an atom on the way.
    wchar_t className[64] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), className, 64);
    if (lstrcmpiW(className, RefusedClass().c_str()) == 0) return 1;
  } else if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(box, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && !GetPropW(box, L"OrvessaTestSeen")) {
      SetPropW(box, L"OrvessaTestSeen", reinterpret_cast<HANDLE>(1));
      WriteBoxText(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

struct RefusingHook {
  RefusingHook() { g_hook = SetWindowsHookExW(WH_CBT, OnWindowEvent, nullptr, GetCurrentThreadId()); }
} refusingHook;

}  // namespace
