// The layout of Form1: every item with its position, size, text, font,
// colours, pointer shape and hint, in painting order, the input controls, and
// how all of them follow the window's DPI.

#include <windows.h>

#include "build_settings.h"
#include "main_window/form1.h"
#include "main_window/fixed_texts.h"
#include "main_window/form1_layout.h"
#include "main_window/screen_fit.h"
#include "program/startup_marks.h"

using namespace Form1Layout;
namespace texts = FixedTexts;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
constexpr COLORREF kFramePen = RGB(128, 64, 64);

COLORREF WindowText() { return GetSysColor(COLOR_WINDOWTEXT); }

constexpr LabelLayout kFitted{.FitToText = true};
constexpr LabelLayout kWrapped{.WordWrap = true};
constexpr LabelLayout kCentred{.Centred = true};
constexpr LabelLayout kWrappedCentred{.WordWrap = true, .Centred = true};
constexpr LabelLayout kFixed{};

// The shell's "open" of an address. The shell's library, large as it is, is
// loaded at the first click on the link and not with the program, whose
// window then comes up sooner.
void OpenWithTheShell(HWND window, const std::wstring& address) {
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  static const auto shellExecute = [] {
    // From the system's folder only; Windows 7 without its loader update
    // knows no such search, and takes the known system library by name.
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!shell) shell = LoadLibraryW(L"shell32.dll");
    return reinterpret_cast<ShellExecuteFunction>(
        reinterpret_cast<void*>(shell ? GetProcAddress(shell, "ShellExecuteW") : nullptr));
  }();
  if (shellExecute) shellExecute(window, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, HWND owner, HoroscopePageSource& pages,
               const RememberedInputs& rememberedInputs)
    : OpenAddress(OpenWithTheShell),
      defaultFont_(CreateFontFrom(kDefaultFont)),
      backgroundPicture(instance, L"BACKGROUND", kBackgroundPicture),
      homePageLink(kHomePageLink, kLinkFont, kLinkBlue, kFitted, HomePageShortAddress),
      userCaption(kUserCaption, kTextFont, kWhite, kFitted, texts::kUserCaption),
      userFrame(kUserFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      partnerCaption(kPartnerCaption, kTextFont, kWhite, kFitted, texts::kPartnerCaption),
      partnerFrame(kPartnerFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      logoPicture(instance, L"LOGO", kLogoPicture),
      titleLabel(kTitleLabel, kTitleFont, WindowText(), kFitted, texts::kWindowCaption),
      subtitleLabel(kSubtitleLabel, kTextFont, WindowText(), kWrapped, texts::kSubtitle),
      horoscopeText(kHoroscopeText, kTextFont, kWhite, kWrapped, texts::kStartingInfoText),
      pairLine(kPairLine, kPairFont, kWhite, kCentred),
      verdictLabel(kVerdictLabel, kVerdictFont, kWhite, kWrappedCentred),
      forecastButtonRing(kForecastButtonRing, ShapeFigure::Ellipse, kRingColour, kRingPenWidth),
      forecastButtonFace(instance, L"BUTTONFACE", kForecastButtonFace),
      versionLine(kVersionLine, kTextFont, WindowText(), kFitted, texts::kVersionLine),
      forecastButton(kForecastButton, kDefaultFont, WindowText(), kFixed),
      horoscopePages(pages),
      rememberedInputs_(rememberedInputs),
      owner_(owner) {
  homePageLink.Cursor = IDC_HAND;
  forecastButtonFace.Cursor = IDC_HAND;
  forecastButtonFace.Hint = texts::kForecastButtonFaceHint;
  forecastButton.Cursor = IDC_HAND;
  forecastButton.Hint = texts::kForecastButtonHint;
  paintOrder_ = {&backgroundPicture,  &homePageLink,       &userCaption,   &userFrame,
                 &partnerCaption,     &partnerFrame,       &logoPicture,   &titleLabel,
                 &subtitleLabel,      &horoscopeText,      &pairLine,      &verdictLabel,
                 &forecastButtonRing, &forecastButtonFace, &versionLine,   &forecastButton};
  WireHandlers();

  CreateWindowAndControls(instance);
  // The window is still hidden: the remembered inputs go into the controls
  // before the user sees them.
  RunHandler([this] { FormCreate(); });
}

// The items' event handlers, all in one place.
void TForm1::WireHandlers() {
  forecastButton.OnClick = [this] { OnForecastButtonClick(); };
  forecastButton.OnMouseMove = [this] { OnForecastButtonMouseMove(); };
  forecastButton.OnMouseLeave = [this] { OnForecastButtonMouseLeave(); };
  homePageLink.OnClick = [this] { OnHomePageLinkClick(); };
  homePageLink.OnMouseMove = [this] { OnHomePageLinkMouseMove(); };
  homePageLink.OnMouseLeave = [this] { OnHomePageLinkMouseLeave(); };
}

void TForm1::CreateWindowAndControls(HINSTANCE instance) {
  MarkStartupPhase("items and 96-dpi pictures");
  try {
    MakeWindowAndControls(instance);
  } catch (...) {
    // The constructor fails, so no destructor: the half-made window goes
    // now, before it could reach a form that no longer exists.
    if (handle_) {
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      DestroyWindow(handle_);
      handle_ = nullptr;
    }
    throw;
  }
}

void TForm1::MakeWindowAndControls(HINSTANCE instance) {
  CreateFormWindow(instance);
  MarkStartupPhase("window created");
  // The items take their scale before the controls are made at it: the
  // monitor's dpi, or the largest scale below it at which the window fits
  // the monitor's work area.
  const HMONITOR monitor = MonitorFromWindow(handle_, MONITOR_DEFAULTTOPRIMARY);
  windowDpi_ = DpiOfWindow(handle_);
  dpi_ = FittingLayoutDpi(windowDpi_, monitor);
  if (dpi_ != kLayoutDpi) ScaleItems();
  MarkStartupPhase("items at the screen's scale");
  const HFONT font = defaultFont_.Get();
  userNameField.Create(handle_, 101, ScaledBox(kUserNameField, dpi_), font);
  userBirthDatePicker.Create(handle_, 102, ScaledBox(kUserBirthDatePicker, dpi_), font,
                             BirthDate{std::chrono::year{1980}, std::chrono::June, std::chrono::day{21}});
  partnerNameField.Create(handle_, 103, ScaledBox(kPartnerNameField, dpi_), font);
  partnerBirthDatePicker.Create(handle_, 104, ScaledBox(kPartnerBirthDatePicker, dpi_), font,
                                BirthDate{std::chrono::year{1982}, std::chrono::August, std::chrono::day{31}});
  accessibility_.NameInputs();
  MarkStartupPhase("controls");
  // Centred on the screen, as it is first shown, with its caption bar on
  // the work area.
  const SIZE frame = FrameSizeAt(dpi_);
  PlaceFrame(KeptOnWorkArea(CentredOnScreen(frame), frame, WorkAreaOf(monitor)));
}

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
