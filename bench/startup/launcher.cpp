// Start-up benchmark: how long a program takes from its start until its
// window shows on the screen, against a yardstick measured in the same run.
//
//   launcher.exe REPETITIONS YARDSTICK.exe PROGRAM.exe [TARGET_RATIO]
//
// One measurement: read the screen's pixel at its centre (where both
// programs centre their windows), start the program with CreateProcessW and
// poll that pixel until it changes, i.e. until the program's first paint
// has reached the screen. Then WaitForInputIdle (the program has handled
// its start-up messages and waits for the user), the peak working set, and
// the program is ended. The two programs take turns (A B B A ...), after one
// unmeasured warm-up each, and the medians are compared.
//
// The pixel is read through the screen's device context, so under Wine it
// is what the X server shows: the time includes everything a user waits for.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double paint_ms = 0;
  double idle_ms = 0;
  SIZE_T peak_working_set = 0;
};

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000.0 / frequency;
}

COLORREF CentrePixel() {
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Waits until the screen's centre shows the bare desktop again.
bool WaitForBareScreen(COLORREF desktop) {
  const double until = Now() + 10000;
  while (CentrePixel() != desktop) {
    if (Now() > until) return false;
    Sleep(5);
  }
  return true;
}

bool Measure(const std::wstring& exe, COLORREF desktop, Sample& sample) {
  std::wstring command = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};

  // Under Wine a start right after the previous program's end now and then
  // fails with an internal error; such a try is not timed, the next one is.
  double start = 0;
  for (int attempt = 1;; ++attempt) {
    start = Now();
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process))
      break;
    std::fwprintf(stderr, L"cannot start %ls: error %lu\n", exe.c_str(), GetLastError());
    if (attempt == 3) return false;
    Sleep(500);
  }
  bool painted = false;
  while (Now() - start < 30000) {
    if (CentrePixel() != desktop) {
      painted = true;
      break;
    }
    Sleep(1);
  }
  sample.paint_ms = Now() - start;
  WaitForInputIdle(process.hProcess, 30000);
  sample.idle_ms = Now() - start;

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
    sample.peak_working_set = memory.PeakWorkingSetSize;

  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!painted) std::fwprintf(stderr, L"%ls showed nothing within 30 s\n", exe.c_str());
  return painted && WaitForBareScreen(desktop);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
  double paint, idle, paint_min, paint_max, peak_mib;
};

Summary Summarise(const std::vector<Sample>& samples) {
  std::vector<double> paint, idle, peak;
  for (const Sample& s : samples) {
    paint.push_back(s.paint_ms);
    idle.push_back(s.idle_ms);
    peak.push_back(s.peak_working_set / (1024.0 * 1024.0));
  }
  return {Median(paint), Median(idle), *std::min_element(paint.begin(), paint.end()),
          *std::max_element(paint.begin(), paint.end()), Median(peak)};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: launcher REPETITIONS YARDSTICK.exe PROGRAM.exe [TARGET_RATIO]\n");
    return 2;
  }
  const int repetitions = std::max(1, _wtoi(argv[1]));
  const std::wstring exes[2] = {argv[2], argv[3]};
  const double target = argc > 4 ? _wtof(argv[4]) : 1.2;

  const COLORREF desktop = CentrePixel();
  std::vector<Sample> samples[2];
  for (int round = -1; round < repetitions; ++round) {
    // A B, then B A: neither program always runs right after the other.
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (round & 1) ? 1 - turn : turn;
      Sample sample;
      if (!Measure(exes[which], desktop, sample)) return 1;
      if (round >= 0) samples[which].push_back(sample);  // round -1 warms the caches
    }
  }

  const Summary yardstick = Summarise(samples[0]);
  const Summary program = Summarise(samples[1]);
  const wchar_t* names[2] = {L"yardstick (empty window)", L"program"};
  const Summary* summaries[2] = {&yardstick, &program};
  std::wprintf(L"%d runs each; times from CreateProcess, in ms\n", repetitions);
  std::wprintf(L"%-26ls %14ls %9ls %9ls %14ls %16ls\n", L"", L"first paint", L"min", L"max",
               L"input idle", L"peak working set");
  for (int i = 0; i < 2; ++i)
    std::wprintf(L"%-26ls %14.1f %9.1f %9.1f %14.1f %12.1f MiB\n", names[i], summaries[i]->paint,
                 summaries[i]->paint_min, summaries[i]->paint_max, summaries[i]->idle,
                 summaries[i]->peak_mib);
  const double ratio = program.paint / yardstick.paint;
  std::wprintf(L"start-up ratio (median first paint, program / yardstick): %.2f  target <= %.2f: %ls\n",
               ratio, target, ratio <= target ? L"met" : L"MISSED");
  std::wprintf(L"input-idle ratio: %.2f\n", program.idle / yardstick.idle);
  return ratio <= target ? 0 : 1;
}
