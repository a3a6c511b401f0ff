#include "runtime/error_guard.h"

#include <vector>

#include "drawing/text_1251.h"
#include "fixed_texts.h"

std::string ErrorBoxText(const std::string& errorText) {
  if (!errorText.empty() && static_cast<unsigned char>(errorText.back()) > '.') {
    return errorText + ".";
  }
  return errorText;
}

namespace {

struct DisableRequest {
  HWND owner;  // the box disables and enables its owner itself
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM request) {
  auto& r = *reinterpret_cast<DisableRequest*>(request);
  if (window != r.owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
    try {
      r.disabled.push_back(window);
    } catch (...) {
      return FALSE;  // no room to remember it: leave it, and the rest, enabled
    }
    EnableWindow(window, FALSE);
  }
  return TRUE;
}

// The windows of this thread that the box must hold still while it is open.
std::vector<HWND> DisableThreadWindows(HWND owner) {
  DisableRequest request{owner, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&request));
  return request.disabled;
}

}  // namespace

void ShowErrorBox(HWND owner, const std::string& errorText) noexcept {
  try {
    const std::wstring text = WideFrom1251(ErrorBoxText(errorText));
    const HWND active = GetActiveWindow();
    const std::vector<HWND> disabled = DisableThreadWindows(owner);
    MessageBoxW(owner, text.c_str(), WideFrom1251(FixedTexts::kApplicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
    for (HWND window : disabled) EnableWindow(window, TRUE);
    if (active && IsWindow(active)) SetActiveWindow(active);
  } catch (...) {
    // Out of memory while building the text: nothing sensible is left to show.
  }
}

void ShowCurrentException(HWND owner) noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    ShowErrorBox(owner, error.what());
  } catch (...) {
    ShowErrorBox(owner, "Unknown error");
  }
}
