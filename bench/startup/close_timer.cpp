// Close benchmark: how long orvessa.exe takes from WM_CLOSE to its process's
// end, under Wine on Xvfb.
//
//   close_timer.exe REPETITIONS PROGRAM.exe [TARGET_MS]
//
// Each repetition starts the program twice. Once it is closed as soon as
// its window is up, with no connection made; once after a forecast, with
// the HTTP connection kept open to the server (tools/bench-close.sh serves
// the sample site where the program fetches from). The time runs from
// posting WM_CLOSE to the window until the process handle is signalled.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"

namespace {

HWND WaitForWindow(DWORD processId) {
  const double until = Now() + 30000;
  while (Now() < until) {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"TForm1", L"Zelvina")) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId && IsWindowVisible(window)) return window;
    }
    Sleep(5);
  }
  return nullptr;
}

// Whether the pair line shows white text: the forecast has ended.
bool PairLineShown(HWND window) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  int white = 0;
  for (int y = 467; y < 481; ++y) {
    for (int x = 342; x < 577; x += 1) {
      const COLORREF p = GetPixel(screen, origin.x + x, origin.y + y);
      white += GetRValue(p) > 230 && GetGValue(p) > 230 && GetBValue(p) > 230;
    }
  }
  ReleaseDC(nullptr, screen);
  return white > 20;
}

bool RunForecast(HWND window) {
  HWND field = nullptr;
  int filled = 0;
  while ((field = FindWindowExW(window, field, L"Edit", nullptr)) != nullptr) {
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(filled == 0 ? L"Иван" : L"Мария"));
    ++filled;
  }
  if (filled != 2) return false;
  const LPARAM button = MAKELPARAM(440, 170);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, button);
  PostMessageW(window, WM_LBUTTONUP, 0, button);
  const double until = Now() + 30000;
  while (!PairLineShown(window)) {
    if (Now() > until) return false;
    Sleep(10);
  }
  return true;
}

// One start and close; the milliseconds from WM_CLOSE to the process's end, or -1.
double Measure(const std::wstring& exe, bool withForecast) {
  std::wstring command = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return -1;
  double result = -1;
  const HWND window = WaitForWindow(process.dwProcessId);
  WaitForInputIdle(process.hProcess, 30000);
  if (window && (!withForecast || RunForecast(window))) {
    Sleep(100);  // let the program fall idle after its first paint or its forecast
    const double start = Now();
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) result = Now() - start;
  }
  if (result < 0) {
    std::fwprintf(stderr, L"a %ls run failed\n", withForecast ? L"forecast" : L"plain");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 30000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: close_timer REPETITIONS PROGRAM.exe [TARGET_MS]\n");
    return 2;
  }
  const int repetitions = std::max(1, _wtoi(argv[1]));
  const std::wstring exe = argv[2];
  const double target = argc > 3 ? _wtof(argv[3]) : 200;
  std::vector<double> times[2];
  for (int round = 0; round < repetitions; ++round) {
    for (int kept = 0; kept < 2; ++kept) {
      const double ms = Measure(exe, kept == 1);
      if (ms < 0) return 1;
      times[kept].push_back(ms);
    }
  }
  std::wprintf(L"%d runs each; from WM_CLOSE to the process's end, in ms\n", repetitions);
  std::wprintf(L"%-34ls %8ls %8ls %8ls\n", L"", L"median", L"min", L"max");
  const wchar_t* names[2] = {L"closed right after start-up", L"closed with a kept connection"};
  bool met = true;
  for (int kept = 0; kept < 2; ++kept) {
    const auto [least, most] = std::minmax_element(times[kept].begin(), times[kept].end());
    const double median = Median(times[kept]);
    std::wprintf(L"%-34ls %8.1f %8.1f %8.1f\n", names[kept], median, *least, *most);
    met = met && median <= target;
  }
  std::wprintf(L"target: median <= %.0f ms: %ls\n", target, met ? L"met" : L"MISSED");
  return met ? 0 : 1;
}
