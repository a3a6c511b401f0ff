// orvessa.exe's delay-loaded system libraries: loaded at the first call, from
// the system's folder; a library or function that cannot be had ends the
// program with the application's error box naming it, not with a crash.
// delay_load_child.cpp makes each first call in a process of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ChildRun {
  DWORD exitCode = 0;
  std::string output;
};

// Runs the child with the argument; its output and exit code.
ChildRun RunChild(const std::wstring& argument) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" ORVESSA_DELAY_LOAD_CHILD L"\" " + argument;
  PROCESS_INFORMATION process{};
  ChildRun run;
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(writeEnd);
  EXPECT_TRUE(started) << "error " << GetLastError();
  if (started) {
    // A child that crashed may hang in the system's crash handler, which
    // holds the pipe open: waited for with a bound, then what it wrote.
    const bool ended = WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended) << "the child did not end";
    if (!ended) TerminateProcess(process.hProcess, 0xDEAD);
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    char buffer[512];
    DWORD waiting = 0, got = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
           ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      run.output.append(buffer, got);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  std::erase(run.output, '\r');
  return run;
}

std::string SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  std::string narrow;
  for (UINT i = 0; i < length; ++i) narrow.push_back(static_cast<char>(folder[i]));  // C:\windows\system32
  return narrow;
}

struct Case {
  const wchar_t* call;
  DWORD exitCode;
  std::string output;
};

class DelayLoadTest : public testing::TestWithParam<Case> {};

TEST_P(DelayLoadTest, FirstCallShowsWhatTheUserSees) {
  const Case& c = GetParam();
  const ChildRun run = RunChild(c.call);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DelayLoadTest,
    testing::Values(
        Case{L"present", 0, "called, loaded from " + SystemFolder() + "\n"},
        Case{L"absent-library", 1,
             "box Orvessa|Windows' own library orvessa-absent.dll could not be loaded (error 126). "
             "Orvessa cannot go on.|error icon\n"},
        Case{L"absent-function", 1,
             "box Orvessa|Windows' own library version.dll has no function OrvessaAbsentFunction "
             "(error 127). Orvessa cannot go on.|error icon\n"}));

}  // namespace
