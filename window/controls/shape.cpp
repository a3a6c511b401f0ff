/*
 * Draws an ellipse or a rounded rectangle with a solid outline and a filled inside. Both paint
 * methods only pick the colours and share one drawing routine, which takes its geometry from the
 * scaled bounds and pen width.
 */
#include "controls/shape.h"

#include <algorithm>

TShape::TShape(const RECT& bounds, ShapeFigure figure, COLORREF penColor, int penWidth)
    : TGraphicItem(bounds),
      HotPenColor(penColor),
      figure_(figure),
      penColor_(penColor),
      penWidth96_(penWidth),
      penWidth_(penWidth) {}

void TShape::SetDpi(UINT dpi) {
  TGraphicItem::SetDpi(dpi);
  penWidth_ = ScaledLength(penWidth96_, dpi);
}

RECT TShape::FigureRect() const {
  // For a side from 0 to 100 and a pen of 3, the figure runs from 1 to 99. GDI leaves out the
  // right and bottom edges, so the pen is centred on 1 to 98 and covers 0 to 99.
  const int shift = penWidth_ / 2;
  const int width = (bounds_.right - bounds_.left) - penWidth_ + 1;
  const int height = (bounds_.bottom - bounds_.top) - penWidth_ + 1;
  const int left = bounds_.left + shift;
  const int top = bounds_.top + shift;
  return RECT{left, top, left + width, top + height};
}

int TShape::CornerSize() const {
  const RECT figure = FigureRect();
  return std::min(figure.right - figure.left, figure.bottom - figure.top) / 4;
}

void TShape::Paint(HDC dc) const {
  PaintInColours(dc, hot_ ? HotPenColor : penColor_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void TShape::PaintInHighContrast(HDC dc) const {
  // The system owns this brush, like the stock one in Paint, so neither is deleted here.
  PaintInColours(dc, GetSysColor(hot_ ? COLOR_HIGHLIGHT : COLOR_WINDOWTEXT), GetSysColorBrush(COLOR_WINDOW));
}

void TShape::PaintInColours(HDC dc, COLORREF penColor, HBRUSH fill) const {
  if (!visible_) return;
  GdiObject<HPEN> pen(CreatePen(PS_SOLID, penWidth_, penColor));
  // Destroyed before the pen declared above it, so the pen is out of the DC when it is deleted.
  SelectedObject usePen(dc, pen.Get());
  SelectedObject useBrush(dc, fill);
  const RECT f = FigureRect();
  if (figure_ == ShapeFigure::Ellipse) {
    Ellipse(dc, f.left, f.top, f.right, f.bottom);
  } else {
    const int corner = CornerSize();
    RoundRect(dc, f.left, f.top, f.right, f.bottom, corner, corner);
  }
}
