#pragma once
// The mark that this program runs: a named mutex held for the program's whole
// life. The installer and the uninstaller open it by name to learn that the
// program runs, even when its window is gone or hidden; Windows drops it
// with the last handle, so a program that crashed leaves no stale mark.

#include <windows.h>

class RunningMark {
 public:
  RunningMark();
  ~RunningMark();
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  HANDLE mutex_;
};
