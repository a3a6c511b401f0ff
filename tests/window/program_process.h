#pragma once
// The program in a process of its own, as the user runs it: the test copy
// orvessa_at_address.exe (main.cpp with the window library, its forecasts
// fetching from the address the test gives it), started with nothing
// remembered, and what a test in another process finds of it.

#include <windows.h>

#include <functional>
#include <string>

class ProgramProcess {
 public:
  // Clears the remembered inputs, then starts the program fetching from
  // `horoscopeAddress` ("http://127.0.0.1:PORT").
  explicit ProgramProcess(const std::string& horoscopeAddress);
  // Ends the program if it still runs, and clears the remembered inputs.
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return started_; }
  HANDLE Process() const { return info_.hProcess; }
  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// The program's key of remembered inputs.
inline constexpr wchar_t kRememberedInputsKey[] = L"Software\\Veltamir\\ZLuna";

// A visible top-level window of the process with that class, or null.
HWND VisibleWindowOf(DWORD process, const wchar_t* className);

// Long enough for any machine, however busy; a wait this long has failed.
inline constexpr DWORD kProgramPatience = 20000;

// The screen's DPI, the program's window's at its start, read here rather
// than asked of the window library, so that what a test expects is worked
// out apart from the code under test.
UINT ScreenDpi();

// Waits, handling this thread's messages, until the condition holds; false
// after kProgramPatience.
bool WaitFor(HANDLE process, const std::function<bool()>& condition);
