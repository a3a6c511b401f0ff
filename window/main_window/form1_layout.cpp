// The layout of Form1 at the window's DPI: the items and controls take their
// places, sizes and fonts at the window's scale, the frame the size the
// client area needs there, and the hints their areas; and how the layout
// follows a move to a monitor of another DPI.

#include <windows.h>

#include "fixed_texts.h"
#include "main_window/form1.h"
#include "main_window/form1_layout.h"
#include "main_window/screen_fit.h"

using namespace Form1Layout;
namespace texts = FixedTexts;

void TForm1::ScaleItems() {
  defaultFont_ = CreateFontFrom(kDefaultFont, dpi_);
  for (TGraphicItem* item : paintOrder_) item->SetDpi(dpi_);
}

void TForm1::LayOutAt(UINT dpi) {
  dpi_ = dpi;
  // The controls still hold the font of the old scale: it is deleted only
  // once every one of them has the new one.
  const GdiObject<HFONT> oldFont = std::move(defaultFont_);
  ScaleItems();
  PlaceControls();
  if (hints_.IsCreated()) {
    hints_.SetDpi(dpi_);
    MoveHintAreas();
  }
}

void TForm1::PlaceControls() {
  // Each control takes its new font before its new size: a control lays
  // out its text for its size with the font it holds.
  const HFONT font = defaultFont_.Get();
  userNameField.SetFont(font);
  userBirthDatePicker.SetFont(font);
  partnerNameField.SetFont(font);
  partnerBirthDatePicker.SetFont(font);
  const std::pair<HWND, RECT> controls[] = {{userNameField.Handle(), kUserNameField},
                                            {userBirthDatePicker.Handle(), kUserBirthDatePicker},
                                            {partnerNameField.Handle(), kPartnerNameField},
                                            {partnerBirthDatePicker.Handle(), kPartnerBirthDatePicker}};
  for (const auto& [control, box96] : controls) {
    const RECT box = ScaledBox(box96, dpi_);
    SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm1::MoveHintAreas() {
  for (const auto& [item, id] : hintAreas_) hints_.MoveArea(id, item->BoundsRect());
}

namespace {

SIZE ClientSizeAt(UINT dpi) {
  return SIZE{ScaledLength(kClientWidth, dpi), ScaledLength(kClientHeight, dpi)};
}

}  // namespace

SIZE TForm1::ClientSize() const { return ClientSizeAt(dpi_); }

SIZE TForm1::FrameSizeAt(UINT layoutDpi, UINT frameDpi) const {
  return FrameSizeAround(ClientSizeAt(layoutDpi), static_cast<DWORD>(GetWindowLongPtrW(handle_, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(handle_, GWL_EXSTYLE)), frameDpi);
}

SIZE TForm1::FrameSizeAt(UINT layoutDpi) const { return FrameSizeAt(layoutDpi, windowDpi_); }

UINT TForm1::FittingLayoutDpi(UINT windowDpi, HMONITOR monitor) const {
  return LargestFittingDpi(windowDpi, WorkAreaOf(monitor),
                           [&](UINT layoutDpi) { return FrameSizeAt(layoutDpi, windowDpi); });
}

// The exact frame around the client area at the layout's scale, at `topLeft`.
void TForm1::PlaceFrame(POINT topLeft) {
  const SIZE client = ClientSize();
  const SIZE frame = FrameSizeAt(dpi_);
  SetWindowPos(handle_, nullptr, topLeft.x, topLeft.y, frame.cx, frame.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // A system that draws the frame at another dpi than the one it gives the
  // window (Wine has one dpi for everything) gets a frame as large as the
  // client area needs inside the frame it really draws.
  RECT drawn;
  GetClientRect(handle_, &drawn);
  if (drawn.right != client.cx || drawn.bottom != client.cy) {
    SetWindowPos(handle_, nullptr, 0, 0, frame.cx + client.cx - drawn.right,
                 frame.cy + client.cy - drawn.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

SIZE TForm1::OnGetDpiScaledSize(UINT dpi) const {
  // Asked before a move to a monitor of another dpi: the frame that the
  // window then takes, which Windows keeps under the pointer.
  return FrameSizeAt(FittingLayoutDpi(dpi, MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST)), dpi);
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
  windowDpi_ = dpi;
  LayOutAt(FittingLayoutDpi(dpi, MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST)));
  // The suggested top-left with the exact frame: Windows' suggested size
  // scales caption and borders in step with the client area, which they
  // are not, and would leave the client a few pixels off its size.
  PlaceFrame(POINT{suggested.left, suggested.top});
  InvalidateRect(handle_, nullptr, FALSE);
}

void TForm1::OnMoved() {
  // A window laid out smaller than its monitor's dpi, to fit, takes a
  // larger scale once its place lets one fit.
  if (dpi_ >= windowDpi_) return;
  const HMONITOR monitor = MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST);
  const UINT fitting = FittingLayoutDpi(windowDpi_, monitor);
  if (fitting <= dpi_) return;
  RECT frame;
  GetWindowRect(handle_, &frame);
  LayOutAt(fitting);
  PlaceFrame(KeptOnWorkArea(POINT{frame.left, frame.top}, FrameSizeAt(dpi_), WorkAreaOf(monitor)));
  InvalidateRect(handle_, nullptr, FALSE);
}

void TForm1::AddHints(HINSTANCE instance) {
  hints_.Create(instance, handle_, dpi_);
  // Topmost first: where forecastButton lies over forecastButtonFace its hint is the one shown.
  for (auto item = paintOrder_.rbegin(); item != paintOrder_.rend(); ++item) {
    if (!(*item)->Hint.empty()) {
      hintAreas_.emplace_back(*item, hints_.AddArea((*item)->BoundsRect(), (*item)->Hint));
    }
  }
  hints_.AddControl(userNameField.Handle(), texts::kNameFieldHint);
  hints_.AddControl(partnerNameField.Handle(), texts::kNameFieldHint);
  hints_.AddControl(userBirthDatePicker.Handle(), texts::kBirthDatePickerHint);
  hints_.AddControl(partnerBirthDatePicker.Handle(), texts::kBirthDatePickerHint);
}
