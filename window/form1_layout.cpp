// The layout of Form1: every item with its position, size, text, font,
// colours, pointer shape and hint, in painting order, the input controls, and
// how all of them follow the window's DPI.

#include <windows.h>
#include <shellapi.h>

#include "build_settings.h"
#include "form1.h"
#include "form1_layout.h"

using namespace Form1Layout;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
constexpr COLORREF kFramePen = RGB(128, 64, 64);

// A function and not a constant, since the colour is a system setting known only at run time; the
// constructor reads it once for each label that uses it.
COLORREF WindowText() { return GetSysColor(COLOR_WINDOWTEXT); }

// Options left out of these initialisers keep LabelLayout's own defaults, so kFixed is a label
// with nothing but defaults.
constexpr LabelLayout kFitted{.FitToText = true};
constexpr LabelLayout kWrapped{.WordWrap = true};
constexpr LabelLayout kCentred{.Centred = true};
constexpr LabelLayout kWrappedCentred{.WordWrap = true, .Centred = true};
constexpr LabelLayout kFixed{};

// The information label's text before the first forecast: one paragraph.
constexpr const char* kStartingInfoText =
    "Для получения астрологического прогноза ваших отношений с избранницей или избранником. "
    "Ваш компьютер должен быть подключен к сети Интернет, для получения свежего гороскопа, "
    "чтобы звёзды могли более точно предсказать совместимость отношений. Введите Ваше имя, "
    "дату рождение, а так же, данные близкого Вам человека и нажмите кнопку \"Прогноз!\"  "
    "Используя астрологический прогноз и параметры биоритмов, программа просчитает Ваш "
    "любовный союз!";

}  // namespace

// Items and default font start at 96 dpi, because the window's DPI can be asked only once the
// window exists; MakeWindowAndControls rescales them then.
TForm1::TForm1(HINSTANCE instance, HWND owner, HoroscopePageSource& pages,
               const RememberedInputs& rememberedInputs)
    : OpenAddress([](HWND window, const std::wstring& address) {
        ShellExecuteW(window, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }),
      defaultFont_(CreateFontFrom(kDefaultFont)),
      backgroundPicture(instance, L"BACKGROUND", kBackgroundPicture),
      homePageLink(kHomePageLink, kLinkFont, kLinkBlue, kFitted, HomePageShortAddress),
      userCaption(kUserCaption, kTextFont, kWhite, kFitted, "Ваше имя и дата рождения:"),
      userFrame(kUserFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      partnerCaption(kPartnerCaption, kTextFont, kWhite, kFitted, "Ваша избранница/избранник:"),
      partnerFrame(kPartnerFrame, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      logoPicture(instance, L"LOGO", kLogoPicture),
      titleLabel(kTitleLabel, kTitleFont, WindowText(), kFitted, "Zelvina"),
      subtitleLabel(kSubtitleLabel, kTextFont, WindowText(), kWrapped,
             "астрологическое предсказание любви и определение совместимость по имени!"),
      horoscopeText(kHoroscopeText, kTextFont, kWhite, kWrapped, kStartingInfoText),
      pairLine(kPairLine, kPairFont, kWhite, kCentred),
      verdictLabel(kVerdictLabel, kVerdictFont, kWhite, kWrappedCentred),
      forecastButtonRing(kForecastButtonRing, ShapeFigure::Ellipse, kRingColour, kRingPenWidth),
      forecastButtonFace(instance, L"BUTTONFACE", kForecastButtonFace),
      versionLine(kVersionLine, kTextFont, WindowText(), kFitted, "версия: 1.6.0 Build 42 от 18.08.2009"),
      forecastButton(kForecastButton, kDefaultFont, WindowText(), kFixed),
      horoscopePages(pages),
      rememberedInputs_(rememberedInputs),
      owner_(owner) {
  homePageLink.Cursor = IDC_HAND;
  forecastButtonFace.Cursor = IDC_HAND;
  forecastButtonFace.Hint = "Получить прогноз";
  forecastButton.Cursor = IDC_HAND;
  forecastButton.Hint = "Прогноз!";
  // Back to front, and more than the painting relies on it: ScaleItems walks this list to pass on
  // the DPI, and AddHints walks it backwards to find hints. An item left out would miss both. It
  // has to be filled before the window is made, since ScaleItems may run during that step.
  paintOrder_ = {&backgroundPicture, &homePageLink, &userCaption, &userFrame, &partnerCaption, &partnerFrame, &logoPicture, &titleLabel,
                 &subtitleLabel, &horoscopeText,     &pairLine,     &verdictLabel,     &forecastButtonRing, &forecastButtonFace, &versionLine, &forecastButton};
  WireHandlers();

  // Comes after the items, their order and their handlers are set, because Windows sends a window
  // messages while it is still being created.
  CreateWindowAndControls(instance);
  // The window is still hidden: the remembered inputs go into the controls
  // before the user sees them.
  RunHandler([this] { FormCreate(); });
}

// The items' event handlers, all in one place.
void TForm1::WireHandlers() {
  // The handlers keep a bare pointer to the form, so they are valid only while the form lives at
  // this address.
  forecastButton.OnClick = [this] { OnForecastButtonClick(); };
  forecastButton.OnMouseMove = [this] { OnForecastButtonMouseMove(); };
  forecastButton.OnMouseLeave = [this] { OnForecastButtonMouseLeave(); };
  homePageLink.OnClick = [this] { OnHomePageLinkClick(); };
  homePageLink.OnMouseMove = [this] { OnHomePageLinkMouseMove(); };
  homePageLink.OnMouseLeave = [this] { OnHomePageLinkMouseLeave(); };
}

void TForm1::CreateWindowAndControls(HINSTANCE instance) {
  try {
    MakeWindowAndControls(instance);
  } catch (...) {
    // The constructor fails, so no destructor: the half-made window goes
    // now, before it could reach a form that no longer exists.
    if (handle_) {
      // DestroyWindow sends its last messages before it returns, so the window's link to the form
      // has to be cleared first.
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      DestroyWindow(handle_);
      handle_ = nullptr;
    }
    // Passed on so that the constructor itself fails; the members already built are destroyed on
    // the way out.
    throw;
  }
}

// The window comes first because both its DPI and the controls' parent handle depend on it. At 96
// dpi the two scaling steps are skipped, as everything already has its size.
void TForm1::MakeWindowAndControls(HINSTANCE instance) {
  CreateFormWindow(instance);
  // The items take the window's DPI before the controls are made at it.
  dpi_ = DpiOfWindow(handle_);
  if (dpi_ != kLayoutDpi) ScaleItems();
  const HFONT font = defaultFont_.Get();
  userNameField.Create(handle_, 101, ScaledBox(kUserNameField, dpi_), font);
  userBirthDatePicker.Create(handle_, 102, ScaledBox(kUserBirthDatePicker, dpi_), font,
                         BirthDate{std::chrono::year{1980}, std::chrono::June, std::chrono::day{21}});
  partnerNameField.Create(handle_, 103, ScaledBox(kPartnerNameField, dpi_), font);
  partnerBirthDatePicker.Create(handle_, 104, ScaledBox(kPartnerBirthDatePicker, dpi_), font,
                         BirthDate{std::chrono::year{1982}, std::chrono::August, std::chrono::day{31}});
  if (dpi_ != kLayoutDpi) FitWindowToDpi();
}

void TForm1::ScaleItems() {
  // The assignment deletes the previous font. Controls that already exist must therefore be given
  // the new handle next, which PlaceControls does; on the first run there are none yet.
  defaultFont_ = CreateFontFrom(kDefaultFont, dpi_);
  for (TGraphicItem* item : paintOrder_) item->SetDpi(dpi_);
}

// Starts from the 96-dpi boxes each time, not from the current positions, so rounding never adds
// up over several DPI changes. A length of 5 is 6 at 120 dpi; scaled by way of 144 dpi it would
// become 8 and then 7.
void TForm1::PlaceControls() {
  const std::pair<HWND, RECT> controls[] = {{userNameField.Handle(), kUserNameField},
                                            {userBirthDatePicker.Handle(), kUserBirthDatePicker},
                                            {partnerNameField.Handle(), kPartnerNameField},
                                            {partnerBirthDatePicker.Handle(), kPartnerBirthDatePicker}};
  for (const auto& [control, box96] : controls) {
    const RECT box = ScaledBox(box96, dpi_);
    SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont_.Get()), TRUE);
  }
}

void TForm1::MoveHintAreas() {
  // Uses the ids that AddHints stored, and needs the items to have their new DPI already.
  for (const auto& [item, id] : hintAreas_) hints_.MoveArea(id, item->BoundsRect());
}

// The frame as it is, around the client area at the window's DPI, centred
// on the screen as at the first show.
void TForm1::FitWindowToDpi() {
  RECT window, client;
  GetWindowRect(handle_, &window);
  GetClientRect(handle_, &client);
  const SIZE size = ClientSize();
  // The client rectangle starts at 0, so its right edge is its width, and window width less client
  // width is the frame. A window of 406 around a client of 400 has a frame of 6; for a client of
  // 500 it becomes 506 wide.
  const int width = size.cx + (window.right - window.left) - client.right;
  const int height = size.cy + (window.bottom - window.top) - client.bottom;
  SetWindowPos(handle_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TForm1::ClientSize() const {
  // Worked out from the layout and not read from the window, so FitWindowToDpi can use it before
  // the window has that size.
  return SIZE{ScaledLength(kClientWidth, dpi_), ScaledLength(kClientHeight, dpi_)};
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
  // Set first, since the steps below read it. ScaleItems then goes before PlaceControls, which
  // hands out the font it makes, and before MoveHintAreas, which reads the items' bounds.
  dpi_ = dpi;
  ScaleItems();
  PlaceControls();
  if (hints_.IsCreated()) MoveHintAreas();
  // The given rectangle is used as it is, without centring the window again as FitWindowToDpi
  // does, so the window stays where the change found it.
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // All items have changed size, so the whole client area is painted again; FALSE leaves out
  // erasing it first.
  InvalidateRect(handle_, nullptr, FALSE);
}

void TForm1::AddHints(HINSTANCE instance) {
  hints_.Create(instance, handle_);
  // Topmost first: where forecastButton lies over forecastButtonFace its hint is the one shown.
  for (auto item = paintOrder_.rbegin(); item != paintOrder_.rend(); ++item) {
    if (!(*item)->Hint.empty()) {
      // The id is kept beside the item so that MoveHintAreas can move the area after a DPI change.
      hintAreas_.emplace_back(*item, hints_.AddArea((*item)->BoundsRect(), (*item)->Hint));
    }
  }
  // The controls are windows of their own, so their hints go by handle, not by rectangle, and are
  // not listed in hintAreas_. The controls must exist by now.
  hints_.AddControl(userNameField.Handle(), "Имя");
  hints_.AddControl(partnerNameField.Handle(), "Имя");
  hints_.AddControl(userBirthDatePicker.Handle(), "Дата рождения");
  hints_.AddControl(partnerBirthDatePicker.Handle(), "Дата рождения");
}
