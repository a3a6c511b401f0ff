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

COLORREF WindowText() { return GetSysColor(COLOR_WINDOWTEXT); }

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

TForm1::TForm1(HINSTANCE instance, HWND owner, HoroscopePageSource& pages,
               const RememberedInputs& rememberedInputs)
    : OpenAddress([](HWND window, const std::wstring& address) {
        ShellExecuteW(window, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }),
      defaultFont_(CreateFontFrom(kDefaultFont)),
      Image1(instance, L"BACKGROUND", kImage1),
      Label1(kLabel1, kLinkFont, kLinkBlue, kFitted, HomePageShortAddress),
      Label2(kLabel2, kTextFont, kWhite, kFitted, "Ваше имя и дата рождения:"),
      Shape1(kShape1, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      Label3(kLabel3, kTextFont, kWhite, kFitted, "Ваша избранница/избранник:"),
      Shape2(kShape2, ShapeFigure::RoundedRectangle, kFramePen, kFramePenWidth),
      Image2(instance, L"LOGO", kImage2),
      Label4(kLabel4, kTitleFont, WindowText(), kFitted, "Zelvina"),
      Label5(kLabel5, kTextFont, WindowText(), kWrapped,
             "астрологическое предсказание любви и определение совместимость по имени!"),
      L1(kL1, kTextFont, kWhite, kWrapped, kStartingInfoText),
      L2(kL2, kPairFont, kWhite, kCentred),
      L3(kL3, kVerdictFont, kWhite, kWrappedCentred),
      Shape3(kShape3, ShapeFigure::Ellipse, kRingColour, kRingPenWidth),
      Image3(instance, L"BUTTONFACE", kImage3),
      Label6(kLabel6, kTextFont, WindowText(), kFitted, "версия: 1.6.0 Build 42 от 18.08.2009"),
      Label7(kLabel7, kDefaultFont, WindowText(), kFixed),
      HTTP(pages),
      rememberedInputs_(rememberedInputs),
      owner_(owner) {
  Label1.Cursor = IDC_HAND;
  Image3.Cursor = IDC_HAND;
  Image3.Hint = "Получить прогноз";
  Label7.Cursor = IDC_HAND;
  Label7.Hint = "Прогноз!";
  paintOrder_ = {&Image1, &Label1, &Label2, &Shape1, &Label3, &Shape2, &Image2, &Label4,
                 &Label5, &L1,     &L2,     &L3,     &Shape3, &Image3, &Label6, &Label7};
  WireHandlers();

  CreateWindowAndControls(instance);
  // The window is still hidden: the remembered inputs go into the controls
  // before the user sees them.
  RunHandler([this] { FormCreate(); });
}

// The items' event handlers, all in one place.
void TForm1::WireHandlers() {
  Label7.OnClick = [this] { Label7Click(); };
  Label7.OnMouseMove = [this] { Label7MouseMove(); };
  Label7.OnMouseLeave = [this] { Label7MouseLeave(); };
  Label1.OnClick = [this] { Label1Click(); };
  Label1.OnMouseMove = [this] { Label1MouseMove(); };
  Label1.OnMouseLeave = [this] { Label1MouseLeave(); };
}

void TForm1::CreateWindowAndControls(HINSTANCE instance) {
  CreateFormWindow(instance);
  // The items take the window's DPI before the controls are made at it.
  dpi_ = DpiOfWindow(handle_);
  if (dpi_ != kLayoutDpi) ScaleItems();
  const HFONT font = defaultFont_.Get();
  Edit1.Create(handle_, 101, ScaledBox(kEdit1, dpi_), font);
  DateTimePicker1.Create(handle_, 102, ScaledBox(kDateTimePicker1, dpi_), font,
                         BirthDate{std::chrono::year{1980}, std::chrono::June, std::chrono::day{21}});
  Edit2.Create(handle_, 103, ScaledBox(kEdit2, dpi_), font);
  DateTimePicker2.Create(handle_, 104, ScaledBox(kDateTimePicker2, dpi_), font,
                         BirthDate{std::chrono::year{1982}, std::chrono::August, std::chrono::day{31}});
  if (dpi_ != kLayoutDpi) FitWindowToDpi();
}

void TForm1::ScaleItems() {
  defaultFont_ = CreateFontFrom(kDefaultFont, dpi_);
  for (TGraphicItem* item : paintOrder_) item->SetDpi(dpi_);
}

void TForm1::PlaceControls() {
  const std::pair<HWND, RECT> controls[] = {{Edit1.Handle(), kEdit1},
                                            {DateTimePicker1.Handle(), kDateTimePicker1},
                                            {Edit2.Handle(), kEdit2},
                                            {DateTimePicker2.Handle(), kDateTimePicker2}};
  for (const auto& [control, box96] : controls) {
    const RECT box = ScaledBox(box96, dpi_);
    SetWindowPos(control, nullptr, box.left, box.top, box.right - box.left, box.bottom - box.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont_.Get()), TRUE);
  }
}

void TForm1::MoveHintAreas() {
  for (const auto& [item, id] : hintAreas_) hints_.MoveArea(id, item->BoundsRect());
}

// The frame as it is, around the client area at the window's DPI, centred
// on the screen as at the first show.
void TForm1::FitWindowToDpi() {
  RECT window, client;
  GetWindowRect(handle_, &window);
  GetClientRect(handle_, &client);
  const SIZE size = ClientSize();
  const int width = size.cx + (window.right - window.left) - client.right;
  const int height = size.cy + (window.bottom - window.top) - client.bottom;
  SetWindowPos(handle_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE TForm1::ClientSize() const {
  return SIZE{ScaledLength(kClientWidth, dpi_), ScaledLength(kClientHeight, dpi_)};
}

void TForm1::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  ScaleItems();
  PlaceControls();
  if (hints_.IsCreated()) MoveHintAreas();
  SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(handle_, nullptr, FALSE);
}

void TForm1::AddHints(HINSTANCE instance) {
  hints_.Create(instance, handle_);
  // Topmost first: where Label7 lies over Image3 its hint is the one shown.
  for (auto item = paintOrder_.rbegin(); item != paintOrder_.rend(); ++item) {
    if (!(*item)->Hint.empty()) {
      hintAreas_.emplace_back(*item, hints_.AddArea((*item)->BoundsRect(), (*item)->Hint));
    }
  }
  hints_.AddControl(Edit1.Handle(), "Имя");
  hints_.AddControl(Edit2.Handle(), "Имя");
  hints_.AddControl(DateTimePicker1.Handle(), "Дата рождения");
  hints_.AddControl(DateTimePicker2.Handle(), "Дата рождения");
}
