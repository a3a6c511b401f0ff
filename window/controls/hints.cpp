#include "controls/hints.h"

#include <commctrl.h>

#include <stdexcept>
#include <utility>

#include "drawing/dpi_scale.h"
#include "drawing/newer_user32.h"
#include "drawing/text_1251.h"

namespace {

// The system's status font at a dpi, which hints show in: Windows gives it
// for any dpi from 10 1607 on; before, only for its own dpi, which the
// window's scale then follows.
GdiObject<HFONT> StatusFontAt(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  static const auto forDpi =
      NewerUser32Function<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
  if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return {};
    metrics.lfStatusFont.lfHeight =
        MulDiv(metrics.lfStatusFont.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
  }
  return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfStatusFont));
}

}  // namespace

THints::~THints() {
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

void THints::Create(HINSTANCE instance, HWND window, UINT dpi) {
  window_ = window;
  // TTS_NOPREFIX: a hint shows its text as it stands. TTS_ALWAYSTIP: hints
  // show also while another program has the focus.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                             instance, nullptr);
  if (!tooltip_) throw std::runtime_error("The window's hints could not be created");
  SetDpi(dpi);
}

void THints::SetDpi(UINT dpi) {
  // The old font goes only once the tooltip holds the new one.
  GdiObject<HFONT> font = StatusFontAt(dpi);
  if (!font) return;
  SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
  font_ = std::move(font);
}

UINT THints::AddArea(const RECT& area, const std::string& text) {
  std::wstring wide = WideFrom1251(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = nextAreaId_++;
  tool.rect = area;
  tool.lpszText = wide.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  return static_cast<UINT>(tool.uId);
}

void THints::MoveArea(UINT id, const RECT& area) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window_;
  tool.uId = id;
  tool.rect = area;
  SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THints::AddControl(HWND control, const std::string& text) {
  std::wstring wide = WideFrom1251(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string THints::HintAt(POINT clientPoint) const {
  // A child window is a tool of its own; ask it in its own coordinates.
  HWND target = window_;
  POINT point = clientPoint;
  if (HWND child = ChildWindowFromPointEx(window_, clientPoint, CWP_SKIPINVISIBLE);
      child && child != window_) {
    MapWindowPoints(window_, child, &point, 1);
    target = child;
  }
  wchar_t buffer[256] = {};
  TTHITTESTINFOW hit{};
  hit.hwnd = target;
  hit.pt = point;
  hit.ti.cbSize = sizeof hit.ti;
  hit.ti.lpszText = buffer;
  if (!SendMessageW(tooltip_, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit))) return {};
  return Text1251From(buffer);
}
