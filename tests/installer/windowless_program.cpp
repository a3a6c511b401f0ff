// Stands in for Orvessa whose window is gone while its process still runs:
// it holds the program's running mark and no window, until it is ended.
#include <windows.h>

#include "program/running_mark.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const RunningMark runningMark;
  Sleep(INFINITE);
  return 0;
}
