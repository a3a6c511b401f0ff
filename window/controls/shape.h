#pragma once
// A white figure with an outline: the frames around the inputs and the ring
// around the forecast button.

#include "drawing/gdi_object.h"
#include "controls/graphic_item.h"

enum class ShapeFigure { RoundedRectangle, Ellipse };

class TShape final : public TGraphicItem {
 public:
  // `bounds` and `penWidth` at 96 dpi.
  TShape(const RECT& bounds, ShapeFigure figure, COLORREF penColor, int penWidth);

  void Paint(HDC dc) const override;
  // Outlined in the window-text colour, or the highlight colour while hot,
  // and filled with the window colour.
  void PaintInHighContrast(HDC dc) const override;
  void SetDpi(UINT dpi) override;

  // The outline's colour while the pointer is on the shape; its own unless set.
  COLORREF HotPenColor;

  // The figure lies inside the shape's rectangle, moved right and down by
  // half the pen width; its size is the shape's minus the pen width plus 1,
  // so the pen, centred on the outline, stays inside the rectangle.
  RECT FigureRect() const;
  // Width and height of the ellipse that rounds the corners: a quarter of
  // the figure's shorter side.
  int CornerSize() const;

 private:
  void PaintInColours(HDC dc, COLORREF penColor, HBRUSH fill) const;

  ShapeFigure figure_;
  COLORREF penColor_;
  int penWidth96_;
  int penWidth_;
};
