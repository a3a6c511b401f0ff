// The start of the tests of a window made at another DPI than the test
// prefix's 96 (144, or the one ORVESSA_TEST_DPI names). Wine reads the screen's DPI when a process starts, so this
// program sets it in the prefix's registry, runs itself again with the tests,
// waits for that run and puts the setting back. The run with the tests makes
// itself per-monitor DPI aware, as orvessa.exe is through its manifest.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The screen's DPI for the tests: ORVESSA_TEST_DPI, or 144 without it.
UINT TestDpi() {
  wchar_t value[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"ORVESSA_TEST_DPI", value, 16);
  const UINT dpi = length > 0 && length < 16 ? static_cast<UINT>(_wtoi(value)) : 0;
  return dpi >= 96 ? dpi : 144;
}
constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kDpiValue[] = L"LogPixels";
constexpr wchar_t kRunWithTests[] = L"ORVESSA_TESTS_AT_DPI";

std::optional<DWORD> StoredDpi(HKEY desktop) {
  DWORD dpi = 0, size = sizeof dpi, type = 0;
  if (RegQueryValueExW(desktop, kDpiValue, nullptr, &type, reinterpret_cast<BYTE*>(&dpi), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return std::nullopt;
  return dpi;
}

void StoreDpi(HKEY desktop, DWORD dpi) {
  RegSetValueExW(desktop, kDpiValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
}

int RunAgainAtDpi(UINT dpi) {
  HKEY desktop = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      nullptr, &desktop, nullptr) != ERROR_SUCCESS)
    return 2;
  const std::optional<DWORD> before = StoredDpi(desktop);
  StoreDpi(desktop, dpi);
  SetEnvironmentVariableW(kRunWithTests, L"1");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SetHandleInformation(GetStdHandle(stream), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring commandLine = GetCommandLineW();
  PROCESS_INFORMATION process{};
  DWORD exitCode = 3;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (before) {
    StoreDpi(desktop, *before);
  } else {
    RegDeleteValueW(desktop, kDpiValue);
  }
  RegCloseKey(desktop);
  return static_cast<int>(exitCode);
}

void MakeProcessDpiAware() {
  using SetContextFunction = BOOL(WINAPI*)(HANDLE);
  const auto setContext = reinterpret_cast<SetContextFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (setContext) setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}

}  // namespace

int main(int argc, char** argv) {
  if (GetEnvironmentVariableW(kRunWithTests, nullptr, 0) == 0) return RunAgainAtDpi(TestDpi());
  MakeProcessDpiAware();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
