#include "main_window/waiting_close.h"

namespace {

bool IsOfWindow(HWND window, HWND target) { return target == window || IsChild(window, target); }

// The first waiting message in [first, last] of the thread, left in the queue.
bool FirstWaiting(HWND filter, UINT first, UINT last, MSG& message) {
  return PeekMessageW(&message, filter, first, last, PM_NOREMOVE) != FALSE;
}

bool PostedCloseWaits(HWND window) {
  if (!window) return false;
  MSG message;
  if (FirstWaiting(window, WM_CLOSE, WM_CLOSE, message)) return true;
  return FirstWaiting(window, WM_SYSCOMMAND, WM_SYSCOMMAND, message) &&
         (message.wParam & 0xFFF0) == SC_CLOSE;
}

// The press is turned into WM_NCLBUTTONDOWN with its hit-test code as it is
// looked at. The close happens on the release in a window that can answer;
// in a frozen one the user saw no pressed box to drag away from, so the
// press is the request.
bool CloseBoxPressWaits(HWND window) {
  MSG message;
  return FirstWaiting(window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, message) && message.wParam == HTCLOSE;
}

bool IsAltKey(WPARAM key) { return key == VK_MENU || key == VK_LMENU || key == VK_RMENU; }

// With Alt held every key comes as WM_SYSKEYDOWN, Alt's own press (and its
// repeats) first: those are taken until the next one shows what Alt was for.
bool AltF4Waits(HWND window) {
  MSG message;
  while (FirstWaiting(nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, message) && IsOfWindow(window, message.hwnd)) {
    if (message.wParam == VK_F4) return (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
    if (!IsAltKey(message.wParam)) return false;
    PeekMessageW(&message, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
  }
  return false;
}

}  // namespace

bool CloseIsWaiting(HWND window, HWND applicationWindow) {
  return PostedCloseWaits(window) || PostedCloseWaits(applicationWindow) || CloseBoxPressWaits(window) ||
         AltF4Waits(window);
}
