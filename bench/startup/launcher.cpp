// Start-up benchmark: how long a program takes from its start until its
// window is on the screen, complete, and waiting for the user, against two
// yardsticks measured in the same run.
//
//   launcher.exe REPETITIONS EMPTY.exe FOUR_CONTROLS.exe PROGRAM.exe [TARGET_RATIO]
//
// EMPTY.exe shows an empty window of the program's size; FOUR_CONTROLS.exe
// the same window with the four inputs the program cannot do without
// (four_controls_window.cpp). The three take turns, each round in another
// order, after one unmeasured warm-up round; the medians are compared.
//
// One measurement: read the screen's pixel at its centre (where all three
// centre their windows), start the program with CreateProcessW and poll:
//  - first paint: the centre pixel has changed, i.e. the window's first
//    paint has reached the screen;
//  - first complete frame: every child window of that window (the inputs)
//    shows on the screen what it shows at the end, and so does the centre.
//    Each poll copies the children's areas from the screen and keeps their
//    hashes; once the window has stood still for a while after input idle,
//    the frame from which nothing changed any more is the complete one.
//    The left quarter of each child is left out: the caret of the focused
//    name field blinks there.
//  - input idle: WaitForInputIdle says the program has handled its start-up
//    messages and waits for the user.
// Then the peak working set and which of the libraries that the program
// loads only when first needed are loaded already, and the program is ended.
//
// The pixels are read through the screen's device context, so under Wine
// they are what the X server shows: the times include everything a user
// waits for.
//
// PROGRAM.exe is also given ORVESSA_STARTUP_MARKS, the file where it notes
// the performance counter at each phase of its start-up (window/runtime/startup_marks.h);
// the medians of those marks, from CreateProcess on, are the time line
// printed under the summary.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timing.h"

namespace {

constexpr double kGiveUpMs = 30000;
// How long the window must stand still after input idle for its frame to
// count as the final one.
constexpr double kStillMs = 300;
// Libraries that orvessa.exe loads at their first use, not at its start:
// accessibility and automation, sockets, the imaging component (for
// pictures at other DPIs than 96), the shell (for the link).
constexpr const wchar_t* kLoadedLater[] = {L"oleacc.dll", L"oleaut32.dll", L"ws2_32.dll",
                                           L"windowscodecs.dll", L"shell32.dll"};

struct Mark {
  std::string phase;
  double ms;  // from CreateProcess
};

struct Sample {
  double paint_ms = 0;
  double frame_ms = 0;
  double idle_ms = 0;
  SIZE_T peak_working_set = 0;
  std::vector<std::wstring> loaded_later;  // of kLoadedLater, those loaded at input idle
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

POINT ScreenCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

COLORREF CentrePixel() {
  HDC screen = GetDC(nullptr);
  const POINT centre = ScreenCentre();
  COLORREF colour = GetPixel(screen, centre.x, centre.y);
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

// The screen areas of the visible children of the process's window at the
// screen's centre, each without its left quarter.
std::vector<RECT> ChildAreas(DWORD processId) {
  std::vector<RECT> areas;
  HWND window = GetAncestor(WindowFromPoint(ScreenCentre()), GA_ROOT);
  DWORD owner = 0;
  if (!window || !GetWindowThreadProcessId(window, &owner) || owner != processId) return areas;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT area;
    if (!IsWindowVisible(child) || !GetWindowRect(child, &area)) continue;
    area.left += (area.right - area.left) / 4;
    if (area.right > area.left && area.bottom > area.top) areas.push_back(area);
  }
  return areas;
}

std::vector<std::wstring> LoadedOfLater(HANDLE process) {
  std::vector<std::wstring> loaded;
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (!EnumProcessModulesEx(process, modules, sizeof modules, &bytes, LIST_MODULES_ALL)) return loaded;
  for (DWORD i = 0; i < std::min<DWORD>(bytes / sizeof(HMODULE), 1024); ++i) {
    wchar_t name[MAX_PATH] = {};
    if (!GetModuleBaseNameW(process, modules[i], name, MAX_PATH)) continue;
    for (const wchar_t* later : kLoadedLater)
      if (lstrcmpiW(name, later) == 0) loaded.push_back(later);
  }
  return loaded;
}

// Copies screen areas into one bitmap and hashes each.
class ScreenAreas {
 public:
  explicit ScreenAreas(std::vector<RECT> areas) : areas_(std::move(areas)) {
    for (const RECT& a : areas_) {
      width_ = std::max(width_, static_cast<int>(a.right - a.left));
      height_ = std::max(height_, static_cast<int>(a.bottom - a.top));
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = std::max(width_, 1);
    info.bmiHeader.biHeight = -std::max(height_, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    memory_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(memory_, bitmap_);
  }
  ~ScreenAreas() {
    SelectObject(memory_, old_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
  }
  ScreenAreas(const ScreenAreas&) = delete;
  ScreenAreas& operator=(const ScreenAreas&) = delete;

  std::vector<std::uint64_t> Hashes() {
    std::vector<std::uint64_t> hashes;
    HDC screen = GetDC(nullptr);
    for (const RECT& a : areas_) {
      const int w = a.right - a.left, h = a.bottom - a.top;
      BitBlt(memory_, 0, 0, w, h, screen, a.left, a.top, SRCCOPY);
      GdiFlush();
      std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) hash = (hash ^ (bits_[y * width_ + x] & 0xFFFFFF)) * 1099511628211ull;
      hashes.push_back(hash);
    }
    ReleaseDC(nullptr, screen);
    return hashes;
  }

 private:
  std::vector<RECT> areas_;
  int width_ = 0, height_ = 0;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

struct Frame {
  double ms;
  COLORREF centre;
  std::vector<std::uint64_t> children;
  bool operator==(const Frame& other) const {
    return centre == other.centre && children == other.children;
  }
};

// Polls the screen from the first paint until the window has stood still
// after input idle; fills in the sample's three times.
bool WatchStartUp(HANDLE process, DWORD processId, double start, COLORREF desktop, Sample& sample) {
  while (CentrePixel() == desktop) {
    if (Now() - start > kGiveUpMs) return false;
    Sleep(1);
  }
  sample.paint_ms = Now() - start;
  ScreenAreas children(ChildAreas(processId));
  std::vector<Frame> frames;
  bool idle = false;
  while (Now() - start < kGiveUpMs) {
    Frame frame{Now() - start, CentrePixel(), children.Hashes()};
    if (frames.empty() || !(frame == frames.back())) frames.push_back(frame);
    if (!idle && WaitForInputIdle(process, 0) == 0) {
      idle = true;
      sample.idle_ms = Now() - start;
    }
    if (idle && frame.ms - frames.back().ms >= kStillMs && frame.ms - sample.idle_ms >= kStillMs) {
      // The last change is the frame the user is left with; its time is
      // when the first complete frame reached the screen.
      sample.frame_ms = std::max(frames.back().ms, sample.paint_ms);
      return true;
    }
    Sleep(1);
  }
  return false;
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
  const bool shown = WatchStartUp(process.hProcess, process.dwProcessId, start, desktop, sample);

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
    sample.peak_working_set = memory.PeakWorkingSetSize;
  sample.loaded_later = LoadedOfLater(process.hProcess);

  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 30000);
  if (!marksFile.empty()) sample.marks = ReadMarks(marksFile, start);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!shown) std::fwprintf(stderr, L"%ls showed no complete window within 30 s\n", exe.c_str());
  return shown && WaitForBareScreen(desktop);
}

struct Summary {
  double paint, frame, frame_min, frame_max, idle, peak_mib;
};

Summary Summarise(const std::vector<Sample>& samples) {
  std::vector<double> paint, frame, idle, peak;
  for (const Sample& s : samples) {
    paint.push_back(s.paint_ms);
    frame.push_back(s.frame_ms);
    idle.push_back(s.idle_ms);
    peak.push_back(s.peak_working_set / (1024.0 * 1024.0));
  }
  return {Median(paint), Median(frame), *std::min_element(frame.begin(), frame.end()),
          *std::max_element(frame.begin(), frame.end()), Median(idle), Median(peak)};
}

// The program's time line: each phase's median, in the order they came.
void PrintTimeLine(const std::vector<Sample>& samples, const Summary& program) {
  std::vector<std::string> phases;
  for (const Sample& s : samples)
    for (const Mark& m : s.marks)
      if (std::find(phases.begin(), phases.end(), m.phase) == phases.end()) phases.push_back(m.phase);
  std::wprintf(L"\nprogram's start-up, median ms from CreateProcess (and the phase's own share):\n");
  std::wprintf(L"  %-48hs %8.1f\n", "process start (CreateProcess)", 0.0);
  double before = 0;
  for (const std::string& phase : phases) {
    std::vector<double> at;
    for (const Sample& s : samples)
      for (const Mark& m : s.marks)
        if (m.phase == phase) at.push_back(m.ms);
    const double median = Median(at);
    std::wprintf(L"  %-48hs %8.1f  (+%.1f)\n", phase.c_str(), median, median - before);
    before = median;
  }
  std::wprintf(L"  %-48hs %8.1f\n", "first paint on the screen (centre pixel)", program.paint);
  std::wprintf(L"  %-48hs %8.1f\n", "first complete frame on the screen", program.frame);
  std::wprintf(L"  %-48hs %8.1f\n\n", "input idle", program.idle);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fwprintf(stderr,
                  L"usage: launcher REPETITIONS EMPTY.exe FOUR_CONTROLS.exe PROGRAM.exe [TARGET_RATIO]\n");
    return 2;
  }
  const int repetitions = std::max(1, _wtoi(argv[1]));
  constexpr int kCount = 3, kProgram = 2;
  const std::wstring exes[kCount] = {argv[2], argv[3], argv[4]};
  const double target = argc > 5 ? _wtof(argv[5]) : 1.1;

  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring marksFile = std::wstring(folder) + L"orvessa-startup-marks.txt";
  const COLORREF desktop = CentrePixel();
  std::vector<Sample> samples[kCount];
  // Every order of the three in turn, so that none always runs right
  // after another; round -1 warms the caches.
  int order[kCount] = {0, 1, 2};
  for (int round = -1; round < repetitions; ++round) {
    for (int which : order) {
      Sample sample;
      if (!Measure(exes[which], desktop, which == kProgram ? marksFile : std::wstring(), sample)) return 1;
      if (round >= 0) samples[which].push_back(sample);
    }
    std::next_permutation(order, order + kCount);
  }

  Summary summaries[kCount];
  for (int i = 0; i < kCount; ++i) summaries[i] = Summarise(samples[i]);
  const wchar_t* names[kCount] = {L"empty window", L"four-control window", L"program"};
  std::wprintf(L"%d runs each; median ms from CreateProcess (min and max of the complete frame)\n",
               repetitions);
  std::wprintf(L"%-20ls %12ls %15ls %8ls %8ls %11ls %17ls\n", L"", L"first paint", L"complete frame",
               L"min", L"max", L"input idle", L"peak working set");
  for (int i = 0; i < kCount; ++i)
    std::wprintf(L"%-20ls %12.1f %15.1f %8.1f %8.1f %11.1f %13.1f MiB\n", names[i], summaries[i].paint,
                 summaries[i].frame, summaries[i].frame_min, summaries[i].frame_max, summaries[i].idle,
                 summaries[i].peak_mib);
  std::wprintf(L"\nloaded when the window takes input (last run), of those the program loads at first use:\n");
  for (int i = 0; i < kCount; ++i) {
    std::wstring loaded;
    for (const std::wstring& name : samples[i].back().loaded_later) loaded += L" " + name;
    std::wprintf(L"  %-20ls%ls\n", names[i], loaded.empty() ? L" none" : loaded.c_str());
  }
  PrintTimeLine(samples[kProgram], summaries[kProgram]);

  const Summary& program = summaries[kProgram];
  const double againstEmpty = program.frame / summaries[0].frame;
  const double againstControls = program.frame / summaries[1].frame;
  std::wprintf(L"complete frame, program / empty window:        %.2f\n", againstEmpty);
  std::wprintf(L"complete frame, program / four-control window: %.2f  target <= %.2f: %ls\n",
               againstControls, target, againstControls <= target ? L"met" : L"MISSED");
  std::wprintf(L"input idle, program / empty window: %.2f, program / four-control window: %.2f\n",
               program.idle / summaries[0].idle, program.idle / summaries[1].idle);
  return againstControls <= target ? 0 : 1;
}
