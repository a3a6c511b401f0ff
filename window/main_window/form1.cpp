#include "main_window/form1.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "build_settings.h"
#include "drawing/com_apartment.h"
#include "drawing/text_1251.h"
#include "fixed_texts.h"
#include "main_window/form1_layout.h"
#include "main_window/pages_while_open.h"
#include "main_window/screen_fit.h"
#include "main_window/waiting_close.h"
#include "runtime/error_guard.h"
#include "runtime/message_loop.h"
#include "runtime/startup_marks.h"
#include "runtime/system_library.h"

using namespace Form1Layout;
namespace texts = FixedTexts;

namespace {

// The window's class, as it has always been named. (The installer finds the
// running program by its named mutex, program/running_mark.h, not by this.)
constexpr wchar_t kWindowClass[] = L"TForm1";
// A fixed dialog frame: caption bar with the system menu and the close box,
// no minimise or maximise box, no sizing border.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

void RegisterWindowClass(HINSTANCE instance, WNDPROC windowProc) {
  WNDCLASSEXW windowClass{};
  if (GetClassInfoExW(instance, kWindowClass, &windowClass)) return;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  // No class icon: the window's own (CreateFormWindow) is the one its
  // caption shows, and the taskbar entry is the application window's. A
  // class icon would only make the system draw its small copy, some
  // milliseconds of the start under Wine, for nothing on the screen.
  RegisterClassExW(&windowClass);
}

// The system menu of a fixed dialog: Move and Close only.
void TrimSystemMenu(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
    DeleteMenu(menu, command, MF_BYCOMMAND);
  }
}

#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4  // Windows 10 1703 on
#endif

constexpr char kNoRoomToPaint[] = "The system has no room left to paint the window";

POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

COLORREF WindowText() { return GetSysColor(COLOR_WINDOWTEXT); }

}  // namespace

TForm1::TForm1(HINSTANCE instance, HWND owner, HoroscopePageSource& pages,
               const RememberedInputs& rememberedInputs)
    : OpenAddress(OpenWithTheShell),
      defaultFont_(CreateFontFrom(kDefaultFont)),
      backgroundPicture(instance, L"BACKGROUND", kBackgroundPicture),
      homePageLink(kHomePageLink, kLinkFont, kLinkColour, kFitted, HomePageShortAddress),
      userCaption(kUserCaption, kTextFont, kWhite, kFitted, texts::kUserCaption),
      userFrame(kUserFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      partnerCaption(kPartnerCaption, kTextFont, kWhite, kFitted, texts::kPartnerCaption),
      partnerFrame(kPartnerFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      logoPicture(instance, L"LOGO", kLogoPicture),
      titleLabel(kTitleLabel, kTitleFont, WindowText(), kFitted, texts::kWindowCaption),
      subtitleLabel(kSubtitleLabel, kTextFont, WindowText(), kWrapped, texts::kSubtitle),
      infoText(kInfoText, kTextFont, kWhite, kWrapped, texts::kStartingInfoText),
      pairLine(kPairLine, kPairFont, kWhite, kCentred),
      verdictLabel(kVerdictLabel, kVerdictFont, kWhite, kWrappedCentred),
      forecastButtonRing(kForecastButtonRing, ShapeFigure::Ellipse, kRingColour, kRingPenWidth),
      forecastButtonFace(instance, L"BUTTONFACE", kForecastButtonFace),
      versionLine(kVersionLine, kTextFont, WindowText(), kFitted, texts::kVersionLine),
      forecastButton(kForecastButton, kDefaultFont, WindowText(), kFixed),
      horoscopePages_(pages),
      rememberedInputs_(rememberedInputs),
      owner_(owner) {
  // In high contrast the texts lie on the plain window colour instead.
  backgroundPicture.Backdrop = true;
  homePageLink.Cursor = IDC_HAND;
  homePageLink.HotFontColor = kLinkHotColour;
  homePageLink.HighContrastColor = COLOR_HOTLIGHT;
  forecastButtonRing.HotPenColor = kRingHotColour;
  forecastButtonFace.Cursor = IDC_HAND;
  forecastButtonFace.Hint = texts::kForecastButtonFaceHint;
  forecastButton.Cursor = IDC_HAND;
  forecastButton.Hint = texts::kForecastButtonHint;
  paintOrder_ = {&backgroundPicture,  &homePageLink,       &userCaption,   &userFrame,
                 &partnerCaption,     &partnerFrame,       &logoPicture,   &titleLabel,
                 &subtitleLabel,      &infoText,           &pairLine,      &verdictLabel,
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
                             kStartingUserBirthDate);
  partnerNameField.Create(handle_, 103, ScaledBox(kPartnerNameField, dpi_), font);
  partnerBirthDatePicker.Create(handle_, 104, ScaledBox(kPartnerBirthDatePicker, dpi_), font,
                                kStartingPartnerBirthDate);
  UpdateScreen();
  accessibility_.NameInputs();
  MarkStartupPhase("controls");
  // Centred on the screen, as it is first shown, with its caption bar on
  // the work area.
  const SIZE frame = FrameSizeAt(dpi_);
  PlaceFrame(KeptOnWorkArea(CentredOnScreen(frame), frame, WorkAreaOf(monitor)));
}

void TForm1::CreateFormWindow(HINSTANCE instance) {
  // Date pickers and the hints' tooltip come from the common controls.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterWindowClass(instance, &TForm1::WindowProc);
  RECT frame{0, 0, Form1Layout::kClientWidth, Form1Layout::kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the screen, as it is first shown.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  const std::wstring caption = WideFrom1251(FixedTexts::kWindowCaption);
  handle_ = CreateWindowExW(kExStyle, kWindowClass, caption.c_str(), kStyle, left, top, width, height,
                            owner_, nullptr, instance, this);
  if (!handle_) throw std::runtime_error("The main window could not be created");
  TrimSystemMenu(handle_);
  // A dialog frame's caption shows an icon of the window's own only, and
  // the small one the system makes from it.
  if (HICON icon = LoadIconW(instance, L"MAINICON")) {
    SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
}

TForm1::~TForm1() {
  if (handle_) {
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

void TForm1::Show() {
  // Painted first and activated afterwards: activation focuses userNameField, and
  // the input method that wakes up for it takes a while to start, time in
  // which the window would otherwise still be blank.
  ShowWindow(handle_, SW_SHOWNOACTIVATE);
  UpdateWindow(handle_);
  MarkStartupPhase("first paint");
  // COM, which the window did not need to come up, before anyone can reach
  // it: a screen reader once it is active, the user clicking the link.
  ComApartment::StartOnThisThread();
  MarkStartupPhase("COM");
  SetForegroundWindow(handle_);
  SetFocus(userNameField.Handle());
  MarkStartupPhase("activated");
  // Hints matter only once the pointer rests on something, so they do not
  // hold up the window's appearance either.
  if (!hints_.IsCreated()) {
    AddHints(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle_, GWLP_HINSTANCE)));
    MarkStartupPhase("hints");
  }
}

void TForm1::RunHandler(const std::function<void()>& handler) noexcept {
  Guarded(owner_, handler);
}

void TForm1::RunItemHandler(const std::function<void()>& handler) noexcept {
  if (handler) RunHandler(handler);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* form = static_cast<TForm1*>(created->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  // The event handlers have their own guard; this one is for the window's
  // own work (painting, say, out of memory), so that nothing is thrown
  // through the system's code that called us.
  try {
    return form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    if (message == WM_PAINT || message == WM_PRINTCLIENT) {
      // No box from inside a paint: the system is waiting for the paint to
      // end. The error is shown once it has, the first one of them if more
      // paints fail before.
      if (!form->paintError_) {
        form->paintError_ = std::current_exception();
        PostMessageW(window, kShowPaintError, 0, 0);
      }
      return 0;
    }
    ShowCurrentException(form->owner_);
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything itself
    case WM_PAINT:
      Paint();
      return 0;
    case WM_PRINTCLIENT: {
      RECT all;
      GetClientRect(handle_, &all);
      PaintItems(reinterpret_cast<HDC>(wParam), all);
      return 0;
    }
    case WM_SETTINGCHANGE:
    case WM_SYSCOLORCHANGE:
      // High contrast on or off, or its colours changed: painted anew.
      if (handle_) InvalidateRect(handle_, nullptr, FALSE);
      break;
    case WM_GETDPISCALEDSIZE:
      *reinterpret_cast<SIZE*>(lParam) = OnGetDpiScaledSize(static_cast<UINT>(wParam));
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      UpdateScreen();
      return 0;
    case WM_EXITSIZEMOVE:
      OnMoved();
      UpdateScreen();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointOf(lParam));
      return 0;
    case WM_MOUSELEAVE:
      // Only wakes the loop: the leave itself is found when it falls idle,
      // so one that arrives while a forecast run handles the waiting
      // events runs no leave handler then, but once the run has ended.
      trackingLeave_ = false;
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the press can no longer become a click.
      if (reinterpret_cast<HWND>(lParam) != handle_) pressedItem_ = nullptr;
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == handle_ && LOWORD(lParam) == HTCLIENT &&
          OnSetCursor()) {
        return TRUE;
      }
      break;
    case WM_COMMAND:
      // IDOK and IDCANCEL from Enter and Escape do nothing.
      if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return 0;
      break;
    case WM_SYSCOMMAND:
      // The frame is fixed: no maximising or sizing, whatever asks for it.
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) return 0;
      break;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(lastFocus_ && IsChild(handle_, lastFocus_) ? lastFocus_ : userNameField.Handle());
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case kShowPaintError:
      ShowPaintError();
      return 0;
    case kForecastClickAfterRun:
      RunHandler([this] { OnForecastButtonClick(); });
      return 0;
    case WM_ENDSESSION:
      if (wParam) {
        // Windows sends the end of a session to every top-level window, this
        // one among them. No box may stop Windows here, so nothing is shown.
        try {
          FormEndSession();
        } catch (...) {
        }
      }
      return 0;
    case WM_GETOBJECT:
      if (const LRESULT object = accessibility_.AnswerGetObject(wParam, lParam)) return object;
      break;
    case WM_NCDESTROY: {
      accessibility_.WindowDestroyed();
      const HWND window = handle_;
      handle_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default:
      if (accessibility_.RunPostedAction(message, wParam)) return 0;
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

void TForm1::OnActivate(bool active) {
  if (!active) {
    HWND focus = GetFocus();
    if (focus && IsChild(handle_, focus)) lastFocus_ = focus;
    return;
  }
  if (!IsIconic(handle_)) {
    SetFocus(lastFocus_ && IsChild(handle_, lastFocus_) ? lastFocus_ : userNameField.Handle());
  }
}

void TForm1::OnClose() {
  // The window closes after FormClose, even when it raised an error: the
  // error box is shown first, then the program ends as the user asked.
  RunHandler([this] { FormClose(); });
  if (handle_) DestroyWindow(handle_);
}

// Painting.

bool TForm1::HighContrastIsOn() {
  HIGHCONTRASTW highContrast{};
  highContrast.cbSize = sizeof highContrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof highContrast, &highContrast, 0) &&
         (highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void TForm1::PaintItems(HDC dc, const RECT& area) const {
  // In high contrast every item paints itself in the system's colours: the
  // texts in the window-text colour on the plain window colour, without the
  // background picture; the frames and the ring outlined in the text colour,
  // the link in the system's link colour, the ring and the link in the
  // highlight colour under the pointer. The logo and the button's face stay
  // pictures: they are shapes, not text, and the button must still look
  // like one. The input controls follow the mode by themselves.
  const bool highContrast = IsHighContrast && IsHighContrast();
  // Otherwise the button-face colour shows only where no picture covers the client.
  FillRect(dc, &area, GetSysColorBrush(highContrast ? COLOR_WINDOW : COLOR_BTNFACE));
  for (const TGraphicItem* item : paintOrder_) {
    RECT bounds = item->BoundsRect();
    RECT overlap;
    if (!IntersectRect(&overlap, &bounds, &area)) continue;
    if (highContrast) {
      item->PaintInHighContrast(dc);
    } else {
      item->Paint(dc);
    }
  }
}

void TForm1::Paint() {
  const WindowPaint paint(handle_);
  if (!paint.Dc()) throw std::runtime_error(kNoRoomToPaint);
  const RECT& area = paint.Area();
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  // Everything goes into an off-screen bitmap of the update rectangle first
  // and reaches the screen in one copy, so nothing flickers under a hover
  // effect or a new text.
  const MemoryDc buffer(paint.Dc());
  const GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(paint.Dc(), width, height));
  if (!buffer || !bitmap) throw std::runtime_error(kNoRoomToPaint);
  const SelectedObject useBitmap(buffer.Get(), bitmap.Get());
  // The items paint in client coordinates: the bitmap's corner is the
  // update rectangle's.
  SetWindowOrgEx(buffer.Get(), area.left, area.top, nullptr);
  IntersectClipRect(buffer.Get(), area.left, area.top, area.right, area.bottom);
  PaintItems(buffer.Get(), area);
  BitBlt(paint.Dc(), area.left, area.top, width, height, buffer.Get(), area.left, area.top, SRCCOPY);
}

void TForm1::ShowPaintError() {
  const std::exception_ptr error = std::exchange(paintError_, nullptr);
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (...) {
    ShowCurrentException(owner_);
  }
}

void TForm1::Invalidate(const RECT& area) {
  // No window, no painting: never InvalidateRect(nullptr, ...), which would
  // repaint the whole desktop.
  if (handle_) InvalidateRect(handle_, &area, FALSE);
}

// The pointer.

const TGraphicItem* TForm1::ItemAt(POINT clientPoint) const {
  for (auto item = paintOrder_.rbegin(); item != paintOrder_.rend(); ++item) {
    if ((*item)->Contains(clientPoint)) return *item;
  }
  return nullptr;
}

void TForm1::OnMouseMove(POINT clientPoint) {
  const TGraphicItem* item = ItemAt(clientPoint);
  if (!item) return;
  if (item->OnMouseLeave) Entered(item);
  RunItemHandler(item->OnMouseMove);
}

void TForm1::Entered(const TGraphicItem* item) {
  if (std::find(enteredItems_.begin(), enteredItems_.end(), item) == enteredItems_.end()) {
    enteredItems_.push_back(item);
  }
  // The pointer may leave before the event loop next falls idle, even
  // straight out of the window, where no further move comes; the system's
  // WM_MOUSELEAVE then wakes the loop for its idle work.
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
}

const TGraphicItem* TForm1::ItemUnderPointer() const {
  POINT point;
  if (!GetCursorPos(&point) || WindowFromPoint(point) != handle_) return nullptr;
  ScreenToClient(handle_, &point);
  RECT client;
  GetClientRect(handle_, &client);
  return PtInRect(&client, point) ? ItemAt(point) : nullptr;
}

void TForm1::MouseIdle() {
  if (!handle_) return;
  // Every item the pointer entered since its last leave, by a move or
  // found here, and is no longer over now, has its leave handler run.
  const TGraphicItem* now = ItemUnderPointer();
  if (now && now->OnMouseLeave) Entered(now);
  std::vector<const TGraphicItem*> left;
  std::erase_if(enteredItems_, [&](const TGraphicItem* item) {
    if (item == now) return false;
    left.push_back(item);
    return true;
  });
  for (const TGraphicItem* item : left) RunItemHandler(item->OnMouseLeave);
}

bool TForm1::OnSetCursor() {
  POINT point;
  if (!GetCursorPos(&point)) return false;
  ScreenToClient(handle_, &point);
  const TGraphicItem* item = ItemAt(point);
  SetCursor(LoadCursorW(nullptr, item ? item->Cursor : IDC_ARROW));
  return true;
}

void TForm1::OnLeftButtonDown(POINT clientPoint) {
  SetCapture(handle_);
  pressedItem_ = ItemAt(clientPoint);
}

void TForm1::OnLeftButtonUp(POINT clientPoint) {
  // A click is a press and a release on the same item.
  const TGraphicItem* pressed = pressedItem_;
  const TGraphicItem* released = ItemAt(clientPoint);
  if (GetCapture() == handle_) ReleaseCapture();
  pressedItem_ = nullptr;
  if (!pressed || pressed != released) return;
  RunItemHandler(released->OnClick);
}

// Event handlers.

void TForm1::OnForecastButtonClick() {
  // A click handled among a run's pending events gets its own run after
  // this one, as a click during the download does: a run inside the run
  // would be overwritten by the outer one's older texts.
  if (forecastRunning_) {
    ++clicksDuringRun_;
    return;
  }
  // The texts as they stand: untrimmed, perhaps empty.
  const ForecastInput input{userNameField.Text(), userBirthDatePicker.Date(), partnerNameField.Text(),
                            partnerBirthDatePicker.Date()};
  PagesWhileOpen pages(horoscopePages_, [this] { return handle_ != nullptr; });
  {
    struct RunUnderway {
      explicit RunUnderway(bool& running) : running_(running) { running_ = true; }
      ~RunUnderway() { running_ = false; }
      bool& running_;
    } underway(forecastRunning_);
    const Form1Accessibility::ForecastAnnouncement announcement(accessibility_,
                                                                PlaceOf(Form1Element::InfoText));
    RunForecast(input, *this, pages);
  }
  // Back into the queue, each for a run of its own; a closed window has none.
  for (; clicksDuringRun_ > 0; --clicksDuringRun_) {
    if (handle_) PostMessageW(handle_, kForecastClickAfterRun, 0, 0);
  }
}

void TForm1::OnForecastButtonMouseMove() {
  if (forecastButtonRing.SetHot(true)) Invalidate(forecastButtonRing.BoundsRect());
}

void TForm1::OnForecastButtonMouseLeave() {
  if (forecastButtonRing.SetHot(false)) Invalidate(forecastButtonRing.BoundsRect());
}

// The shell's "open" of an address. The shell's library, large as it is, is
// loaded at the first click on the link and not with the program, whose
// window then comes up sooner.
void TForm1::OpenWithTheShell(HWND window, const std::wstring& address) {
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  static const auto shellExecute = [] {
    HMODULE shell = LoadSystemLibrary(L"shell32.dll");
    return reinterpret_cast<ShellExecuteFunction>(
        reinterpret_cast<void*>(shell ? GetProcAddress(shell, "ShellExecuteW") : nullptr));
  }();
  if (shellExecute) shellExecute(window, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::OnHomePageLinkClick() {
  // What the shell makes of it is not looked at: the link has no failure path.
  if (OpenAddress) OpenAddress(owner_, WideFrom1251(HomePageAddress));
}

void TForm1::OnHomePageLinkMouseMove() {
  if (homePageLink.SetHot(true)) Invalidate(homePageLink.BoundsRect());
}

void TForm1::OnHomePageLinkMouseLeave() {
  if (homePageLink.SetHot(false)) Invalidate(homePageLink.BoundsRect());
}

// The window as ForecastView.

void TForm1::SetLabelCaption(TLabel& label, Form1Element element, const std::string& text) {
  const RECT before = label.BoundsRect();
  if (!label.SetCaption(text)) return;
  Invalidate(before);
  Invalidate(label.BoundsRect());
  UpdateScreen();
  accessibility_.TextChanged(PlaceOf(element));
}

void TForm1::SetLabelVisible(TLabel& label, Form1Element element, bool visible) {
  if (!label.SetVisible(visible)) return;
  Invalidate(label.BoundsRect());
  UpdateScreen();
  accessibility_.VisibilityChanged(PlaceOf(element));
}

std::string TForm1::InfoText() { return infoText.Caption(); }

void TForm1::SetInfoText(const std::string& text) {
  SetLabelCaption(infoText, Form1Element::InfoText, text);
}

void TForm1::SetPairText(const std::string& text) {
  SetLabelCaption(pairLine, Form1Element::PairLine, text);
}

void TForm1::SetVerdictText(const std::string& text) {
  SetLabelCaption(verdictLabel, Form1Element::Verdict, text);
}

void TForm1::SetResultsVisible(bool visible) {
  SetLabelVisible(pairLine, Form1Element::PairLine, visible);
  SetLabelVisible(verdictLabel, Form1Element::Verdict, visible);
}

void TForm1::ProcessPendingEvents() { DispatchWaitingMessages(handle_); }

void TForm1::ShowInformation(const std::string& text, const std::string& caption) {
  // A window closed during the run (its close waited in the queue) shows
  // no more messages.
  if (!handle_) return;
  // A close asked for while the run held the window (its download) still
  // waits: the box would disable the window before the close reached it, or
  // take Alt+F4 for itself. The close is done instead, as the user asked.
  if (CloseIsWaiting(handle_, owner_)) {
    SendMessageW(handle_, WM_CLOSE, 0, 0);
    return;
  }
  // MessageBoxW disables its owner, the window, until the box is closed.
  MessageBoxW(handle_, WideFrom1251(text).c_str(), WideFrom1251(caption).c_str(),
              MB_OK | MB_ICONINFORMATION);
}
