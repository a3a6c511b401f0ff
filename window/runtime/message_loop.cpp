#include "runtime/message_loop.h"

void DispatchForWindow(HWND window, MSG& message) {
  // IsDialogMessage gives the window Tab and Shift+Tab through its
  // WS_TABSTOP children. Enter and Escape become IDOK and IDCANCEL, which
  // the window ignores: no key starts a forecast.
  if (window && IsWindow(window) && IsDialogMessageW(window, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void DispatchWaitingMessages(HWND window) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchForWindow(window, message);
  }
}

LoopTurn RunOneTurn(HWND window, const std::function<void()>& idleWork) {
  MSG message;
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return LoopTurn::Quit;
    DispatchForWindow(window, message);
    return LoopTurn::Dispatched;
  }
  if (idleWork) idleWork();
  return LoopTurn::FellIdle;
}
