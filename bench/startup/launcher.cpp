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
//
// The program is also given ORVESSA_STARTUP_MARKS, the file where it notes
// the performance counter at each phase of its start-up (window/program/startup_marks.h);
// the medians of those marks, from CreateProcess on, are the time line
// printed under the summary.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"

namespace {

struct Mark {
  std::string phase;
  double ms;  // from CreateProcess
};

struct Sample {
  double paint_ms = 0;
  double idle_ms = 0;
  SIZE_T peak_working_set = 0;
  std::vector<Mark> marks;
};

double TicksToMs(long long ticks) {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return ticks * 1000.0 / frequency;
}

// The marks the program wrote, each as milliseconds from `startMs`.
std::vector<Mark> ReadMarks(const std::wstring& path, double startMs) {
  std::vector<Mark> marks;
  FILE* file = _wfopen(path.c_str(), L"r");
  if (!file) return marks;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    char* rest = nullptr;
    const long long ticks = std::strtoll(line, &rest, 10);
    if (!rest || *rest != ' ') continue;
    std::string phase(rest + 1);
    while (!phase.empty() && (phase.back() == '\n' || phase.back() == '\r')) phase.pop_back();
    marks.push_back({phase, TicksToMs(ticks) - startMs});
  }
  std::fclose(file);
  return marks;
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

bool Measure(const std::wstring& exe, COLORREF desktop, const std::wstring& marksFile, Sample& sample) {
  std::wstring command = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};

  // Under Wine a start right after the previous program's end now and then
  // fails with an internal error; such a try is not timed, the next one is.
  double start = 0;
  if (!marksFile.empty()) DeleteFileW(marksFile.c_str());
  SetEnvironmentVariableW(L"ORVESSA_STARTUP_MARKS", marksFile.empty() ? nullptr : marksFile.c_str());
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
  if (!marksFile.empty()) sample.marks = ReadMarks(marksFile, start);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!painted) std::fwprintf(stderr, L"%ls showed nothing within 30 s\n", exe.c_str());
  return painted && WaitForBareScreen(desktop);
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

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring marksFile = std::wstring(folder) + L"orvessa-startup-marks.txt";
  const COLORREF desktop = CentrePixel();
  std::vector<Sample> samples[2];
  for (int round = -1; round < repetitions; ++round) {
    // A B, then B A: neither program always runs right after the other.
    for (int turn = 0; turn < 2; ++turn) {
      const int which = (round & 1) ? 1 - turn : turn;
      Sample sample;
      if (!Measure(exes[which], desktop, which == 1 ? marksFile : std::wstring(), sample)) return 1;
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
  // The program's time line: each phase's median, in the order they came.
  std::vector<std::string> phases;
  for (const Sample& s : samples[1])
    for (const Mark& m : s.marks)
      if (std::find(phases.begin(), phases.end(), m.phase) == phases.end()) phases.push_back(m.phase);
  std::wprintf(L"\nprogram's start-up, median ms from CreateProcess (and the phase's own share):\n");
  std::wprintf(L"  %-48hs %8.1f\n", "process start (CreateProcess)", 0.0);
  double before = 0;
  for (const std::string& phase : phases) {
    std::vector<double> at;
    for (const Sample& s : samples[1])
      for (const Mark& m : s.marks)
        if (m.phase == phase) at.push_back(m.ms);
    const double median = Median(at);
    std::wprintf(L"  %-48hs %8.1f  (+%.1f)\n", phase.c_str(), median, median - before);
    before = median;
  }
  std::wprintf(L"  %-48hs %8.1f\n", "first paint on the screen (centre pixel)", program.paint);
  std::wprintf(L"  %-48hs %8.1f\n\n", "yardstick's first paint on the screen", yardstick.paint);
  const double ratio = program.paint / yardstick.paint;
  std::wprintf(L"start-up ratio (median first paint, program / yardstick): %.2f  target <= %.2f: %ls\n",
               ratio, target, ratio <= target ? L"met" : L"MISSED");
  std::wprintf(L"input-idle ratio: %.2f\n", program.idle / yardstick.idle);
  return ratio <= target ? 0 : 1;
}
