#pragma once
// An item that the window paints itself (picture, label, shape): it has no
// window of its own, only a rectangle in the window's client area, a place
// in the painting order, a pointer shape, perhaps a hint, and the handlers
// of its pointer events.

#include <windows.h>

#include <functional>
#include <string>

#include "drawing/dpi_scale.h"

class TGraphicItem {
 public:
  // `bounds` at 96 dpi.
  explicit TGraphicItem(RECT bounds) : bounds96_(bounds), bounds_(bounds) {}
  virtual ~TGraphicItem() = default;
  TGraphicItem(const TGraphicItem&) = delete;
  TGraphicItem& operator=(const TGraphicItem&) = delete;

  // Draws the item in client coordinates of `dc`.
  virtual void Paint(HDC dc) const = 0;
  // Draws it in Windows' high-contrast mode: the user has chosen the
  // system's colours because the window's own are hard to read, so each
  // item paints in those, or not at all.
  virtual void PaintInHighContrast(HDC dc) const = 0;

  // Takes the item's place, size and look at the window's DPI.
  virtual void SetDpi(UINT dpi) { bounds_ = ScaledBox(bounds96_, dpi); }

  RECT BoundsRect() const { return bounds_; }
  bool Visible() const { return visible_; }
  // True when the visibility changed.
  bool SetVisible(bool visible) {
    if (visible_ == visible) return false;
    visible_ = visible;
    return true;
  }
  bool Contains(POINT clientPoint) const {
    return visible_ && PtInRect(&bounds_, clientPoint) != FALSE;
  }
  // Whether the pointer is on the item, or on the one it belongs to (the
  // ring is hot while the pointer is on the button): an item with a colour
  // for that shows it then. True when it changed.
  bool SetHot(bool hot) {
    if (hot_ == hot) return false;
    hot_ = hot;
    return true;
  }

  // Pointer shape over the item: IDC_ARROW unless the layout says otherwise.
  LPCWSTR Cursor = IDC_ARROW;
  std::string Hint;  // Windows-1251; empty for none

  // What the item does when the user works it; an empty handler does
  // nothing. OnClick: a press and a release of the left button on the item.
  // OnMouseMove: every move of the pointer over it. OnMouseLeave: the
  // pointer is no longer over it (found when the event loop falls idle).
  std::function<void()> OnClick;
  std::function<void()> OnMouseMove;
  std::function<void()> OnMouseLeave;

 protected:
  RECT bounds96_;
  RECT bounds_;
  bool visible_ = true;
  bool hot_ = false;
};
