#include "program/running_mark.h"

// ORVESSA_RUNNING_MUTEX comes from the build (OrvessaRunningMutex in the top
// CMakeLists.txt), which gives the installer the same name.

// Nothing waits on the mutex, so it is created unowned; a second copy of the
// program opens the same one. Without it (no handle) the program still runs:
// only the installer's check would miss it.
RunningMark::RunningMark() : mutex_(CreateMutexW(nullptr, FALSE, ORVESSA_RUNNING_MUTEX)) {}

RunningMark::~RunningMark() {
  if (mutex_) CloseHandle(mutex_);
}
