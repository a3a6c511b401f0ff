/*
 * Writes one line per mark, counter value first, through a single handle that the first mark opens
 * and later marks share.
 */
#include "runtime/startup_marks.h"

#include <windows.h>

#include <cstdio>

namespace {

// The file of the marks, opened at the first mark; invalid when none is asked for.
HANDLE MarksFile() {
  static const HANDLE file = [] {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ORVESSA_STARTUP_MARKS", path, MAX_PATH);
    // At MAX_PATH or more, length is the size needed and path was not filled.
    if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  return file;
}

}  // namespace

void MarkStartupPhase(const char* phase) noexcept {
  LARGE_INTEGER now;
  // Read before MarksFile, so that opening the file does not delay the first mark's time.
  QueryPerformanceCounter(&now);
  const HANDLE file = MarksFile();
  if (file == INVALID_HANDLE_VALUE) return;
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%lld %s\n", static_cast<long long>(now.QuadPart), phase);
  if (length <= 0) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
}
