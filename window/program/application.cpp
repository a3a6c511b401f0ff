#include "program/application.h"

#include <stdexcept>

#include "main_window/form1.h"
#include "runtime/message_loop.h"
#include "drawing/text_1251.h"

namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";

// The main window, for the taskbar entry to pass its close and focus on to.
HWND MainWindowOf(HWND applicationWindow) {
  return reinterpret_cast<HWND>(GetWindowLongPtrW(applicationWindow, GWLP_USERDATA));
}

}  // namespace

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {}

TApplication::~TApplication() {
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

void TApplication::Initialize() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TApplication::WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconW(instance_, L"MAINICON");
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  // No size, in the middle of the screen: the window is never seen, but it
  // is an unowned window without WS_EX_TOOLWINDOW, so it has the taskbar
  // entry, and the main window that it owns has none of its own.
  const int centreX = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int centreY = GetSystemMetrics(SM_CYSCREEN) / 2;
  handle_ = CreateWindowExW(0, kWindowClass, L"",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            centreX, centreY, 0, 0, nullptr, nullptr, instance_, nullptr);
  if (!handle_) throw std::runtime_error("The application's window could not be created");
}

void TApplication::SetTitle(const std::string& title) {
  SetWindowTextW(handle_, WideFrom1251(title).c_str());
}

void TApplication::Run(TForm1& mainForm) {
  SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(mainForm.Handle()));
  mainForm.Show();
  // The taskbar entry once the window has painted: its first paint need not
  // wait for the entry.
  ShowWindow(handle_, SW_SHOWNOACTIVATE);
  const std::function<void()> idleWork = [&mainForm] { mainForm.MouseIdle(); };
  while (mainForm.Handle() && IsWindow(mainForm.Handle())) {
    const LoopTurn turn = RunOneTurn(mainForm.Handle(), idleWork);
    if (turn == LoopTurn::Quit) break;
    if (turn == LoopTurn::FellIdle) WaitMessage();
  }
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  const HWND mainWindow = MainWindowOf(window);
  switch (message) {
    case WM_CLOSE:
      // Closing the taskbar entry closes the main window, as its close box does.
      if (mainWindow && IsWindow(mainWindow)) PostMessageW(mainWindow, WM_CLOSE, 0, 0);
      return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      // Clicking the taskbar entry brings up the main window.
      if (message == WM_SETFOCUS || LOWORD(wParam) != WA_INACTIVE) {
        if (mainWindow && IsWindowVisible(mainWindow) && IsWindowEnabled(mainWindow)) {
          SetActiveWindow(mainWindow);
        }
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
