// A program with orvessa.exe's delay-load hooks (window/program/delay_loaded_libraries.cpp)
// that makes one first call into a delay-loaded library, chosen by its
// argument, for delay_load_test.cpp:
//   absent-library   a function of a library that does not exist
//   absent-function  a function that a system library does not have
//   present          SysAllocString of oleaut32, which the hooks load
// Each message box it shows is read, written to the standard output as
// "box CAPTION|TEXT|error icon or no icon" and closed; after a first call
// that worked it writes "called, loaded from FOLDER".
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

extern "C" __declspec(dllimport) int WINAPI OrvessaAbsentLibraryFunction();
extern "C" __declspec(dllimport) int WINAPI OrvessaAbsentFunction();

namespace {

HHOOK g_hook = nullptr;

std::string Utf8(const std::wstring& text) {
  std::string utf8(text.size() * 3 + 1, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                  utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

struct BoxParts {
  std::wstring text;
  bool errorIcon = false;
};

BOOL CALLBACK InspectChild(HWND child, LPARAM parts) {
  auto& p = *reinterpret_cast<BoxParts*>(parts);
  wchar_t className[16] = {};
  GetClassNameW(child, className, 16);
  if (lstrcmpiW(className, L"Static") != 0) return TRUE;
  if (HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0))) {
    p.errorIcon = icon == LoadIconW(nullptr, IDI_HAND);
  } else if (GetWindowTextLengthW(child) > 0) {
    p.text = WindowText(child);
  }
  return TRUE;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(box, className, 16);
    if (lstrcmpW(className, L"#32770") == 0) {
      BoxParts parts;
      EnumChildWindows(box, InspectChild, reinterpret_cast<LPARAM>(&parts));
      std::printf("box %s|%s|%s\n", Utf8(WindowText(box)).c_str(), Utf8(parts.text).c_str(),
                  parts.errorIcon ? "error icon" : "no icon");
      std::fflush(stdout);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

std::string FolderOf(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
  return Utf8(folder);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  g_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  const std::wstring call = argv[1];
  if (call == L"absent-library") {
    OrvessaAbsentLibraryFunction();
  } else if (call == L"absent-function") {
    OrvessaAbsentFunction();
  } else if (call == L"present") {
    if (GetModuleHandleW(L"oleaut32.dll")) {
      std::printf("oleaut32 was loaded before its first use\n");
      return 3;
    }
    BSTR text = SysAllocString(L"first call");
    if (!text) return 4;
    SysFreeString(text);
    std::printf("called, loaded from %s\n", FolderOf(GetModuleHandleW(L"oleaut32.dll")).c_str());
  } else {
    return 2;
  }
  return 0;
}
