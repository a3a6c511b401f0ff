#pragma once
// The window's hints: one tooltip control with a tool for every item that
// has a hint. Where items overlap, the tool added first wins, so add them
// from the topmost item down.

#include <windows.h>

#include <string>

#include "drawing/gdi_object.h"

class THints {
 public:
  THints() = default;
  ~THints();
  THints(const THints&) = delete;
  THints& operator=(const THints&) = delete;

  // Throws when the system cannot make the tooltip control. The hints
  // show in the system's status font at `dpi`.
  void Create(HINSTANCE instance, HWND window, UINT dpi);
  // The window's scale changed: the hints take the status font at it.
  void SetDpi(UINT dpi);
  // A painted item: a rectangle of `window`'s client area. Gives the
  // area's id for MoveArea.
  UINT AddArea(const RECT& area, const std::string& text);
  // The item has moved (the window's DPI changed).
  void MoveArea(UINT id, const RECT& area);
  // A child window.
  void AddControl(HWND control, const std::string& text);

  HWND Handle() const { return tooltip_; }
  bool IsCreated() const { return tooltip_ != nullptr; }
  // The hint that shows at a client point of the window ("" for none).
  std::string HintAt(POINT clientPoint) const;

 private:
  HWND tooltip_ = nullptr;
  HWND window_ = nullptr;
  GdiObject<HFONT> font_;
  UINT nextAreaId_ = 1;
};
