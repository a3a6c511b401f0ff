#pragma once
// The application object: a hidden owner window that carries the program's
// taskbar entry, its icon and its title, and the event loop that runs the
// main window until the user closes it.

#include <windows.h>

#include <string>

class TForm1;

class TApplication {
 public:
  explicit TApplication(HINSTANCE instance);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Makes the application's window; throws when it cannot be made.
  void Initialize();
  // The text of the taskbar entry and the caption of the error box.
  void SetTitle(const std::string& title);
  HWND Handle() const { return handle_; }

  // Shows the main window, then takes and dispatches messages one by one
  // until the main window has been closed.
  void Run(TForm1& mainForm);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND handle_ = nullptr;
};
