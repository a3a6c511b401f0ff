// The program when the system refuses one of its windows or controls: a
// copy of orvessa.exe whose every window of one class is refused (see
// refused_creation_hook.cpp) shows the error box with what could not be
// made, and ends with a code that is not 0, instead of running without it.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Given by the build: the test copy of the program, as Wine sees its path.
const wchar_t* const kRefusingExe = ORVESSA_REFUSING_EXE_PATH;

struct Refusal {
  const wchar_t* windowClass;
  const wchar_t* boxText;
};

class FailedCreation : public testing::TestWithParam<Refusal> {};

std::wstring ReadBoxes(const std::wstring& path) {
  std::wstring text;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  wchar_t buffer[1024];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    text.append(buffer, read / sizeof(wchar_t));
  }
  CloseHandle(file);
  return text;
}

TEST_P(FailedCreation, ShowsTheErrorBoxAndEndsWithAFailureCode) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring boxFile =
      std::wstring(folder) + L"orvessa-boxes-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  DeleteFileW(boxFile.c_str());
  SetEnvironmentVariableW(L"ORVESSA_REFUSED_CLASS", GetParam().windowClass);
  SetEnvironmentVariableW(L"ORVESSA_BOX_FILE", boxFile.c_str());

  std::wstring command = L"\"" + std::wstring(kRefusingExe) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(kRefusingExe, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
  DWORD exitCode = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &exitCode);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  SetEnvironmentVariableW(L"ORVESSA_REFUSED_CLASS", nullptr);
  SetEnvironmentVariableW(L"ORVESSA_BOX_FILE", nullptr);

  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the program went on running";
  EXPECT_NE(exitCode, 0u);
  EXPECT_EQ(ReadBoxes(boxFile), std::wstring(GetParam().boxText) + L"\n");
  DeleteFileW(boxFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Refused, FailedCreation,
    testing::Values(Refusal{L"TApplication", L"The application's window could not be created."},
                    Refusal{L"TForm1", L"The main window could not be created."},
                    Refusal{L"EDIT", L"A name field of the window could not be created."},
                    Refusal{L"SysDateTimePick32", L"A date picker of the window could not be created."},
                    Refusal{L"tooltips_class32", L"The window's hints could not be created."}),
    [](const testing::TestParamInfo<Refusal>& info) {
      std::string name;
      for (const wchar_t* c = info.param.windowClass; *c; ++c) {
        if (iswalnum(*c)) name += static_cast<char>(*c);
      }
      return name;
    });

}  // namespace
