#pragma once
// Every event handler of the program runs inside Guarded: an exception that
// escapes the handler ends it there and is shown in the application's error
// box, and the program goes on. No C++ exception crosses a Win32 callback.

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

// The box text for an error text: a full stop is added when the last
// character's code lies above that of "." (so "!", ")", "'" and "." get none).
// An empty text stays empty.
std::string ErrorBoxText(const std::string& errorText);

// The error box: caption "Orvessa", error icon, one OK button, owned by
// `owner`; every other enabled window of the program is disabled while the
// box is open, so it is modal for all of them.
void ShowErrorBox(HWND owner, const std::string& errorText) noexcept;

// Shows the error that is being handled right now (call from a catch block).
void ShowCurrentException(HWND owner) noexcept;

template <typename Handler>
void Guarded(HWND errorBoxOwner, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ShowCurrentException(errorBoxOwner);
  }
}
