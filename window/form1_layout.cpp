// The layout of Form1: every item with its position, size, text, font,
// colours, pointer shape and hint, in painting order.

#include <windows.h>
#include <shellapi.h>

#include "build_settings.h"
#include "form1.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLinkBlue = RGB(0, 0, 255);
constexpr COLORREF kFramePen = RGB(128, 64, 64);

COLORREF WindowText() { return GetSysColor(COLOR_WINDOWTEXT); }

constexpr FontStyle Tahoma(int charHeight, bool bold = false, bool underline = false) {
  return FontStyle{L"Tahoma", charHeight, bold, underline, RUSSIAN_CHARSET};
}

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
      Image1(instance, L"BACKGROUND", 0, -20, 590, 603),
      Label1(493, 562, 81, 13, FontStyle{L"MS Sans Serif", 11, false, true, DEFAULT_CHARSET},
             kLinkBlue, kFitted, HomePageShortAddress),
      Label2(48, 111, 161, 14, Tahoma(12), kWhite, kFitted, "Ваше имя и дата рождения:"),
      Shape1(47, 131, 162, 83, ShapeFigure::RoundedRectangle, kFramePen, 2),
      Label3(230, 111, 165, 14, Tahoma(12), kWhite, kFitted, "Ваша избранница/избранник:"),
      Shape2(230, 131, 162, 83, ShapeFigure::RoundedRectangle, kFramePen, 2),
      Image2(instance, L"LOGO", 20, 9, 81, 70),
      Label4(113, 10, 210, 25, Tahoma(21), WindowText(), kFitted, "Zelvina"),
      Label5(113, 34, 312, 31, Tahoma(12), WindowText(), kWrapped,
             "астрологическое предсказание любви и определение совместимость по имени!"),
      L1(280, 232, 289, 225, Tahoma(12), kWhite, kWrapped, kStartingInfoText),
      L2(342, 467, 235, 14, Tahoma(11, true), kWhite, kCentred),
      L3(376, 489, 177, 56, Tahoma(11, true, true), kWhite, kWrappedCentred),
      Shape3(406, 137, 70, 67, ShapeFigure::Ellipse, kRingColour, 3),
      Image3(instance, L"BUTTONFACE", 423, 152, 36, 36),
      Label6(113, 64, 209, 14, Tahoma(12), WindowText(), kFitted,
             "версия: 1.6.0 Build 42 от 18.08.2009"),
      Label7(424, 153, 34, 34, kDefaultFont, WindowText(), kFixed),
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
  const HFONT font = defaultFont_.Get();
  Edit1.Create(handle_, 101, RECT{65, 147, 65 + 130, 147 + 21}, font);
  DateTimePicker1.Create(handle_, 102, RECT{65, 178, 65 + 130, 178 + 21}, font,
                         BirthDate{std::chrono::year{1980}, std::chrono::June, std::chrono::day{21}});
  Edit2.Create(handle_, 103, RECT{248, 147, 248 + 130, 147 + 21}, font);
  DateTimePicker2.Create(handle_, 104, RECT{248, 178, 248 + 130, 178 + 21}, font,
                         BirthDate{std::chrono::year{1982}, std::chrono::August, std::chrono::day{31}});
}

void TForm1::AddHints(HINSTANCE instance) {
  hints_.Create(instance, handle_);
  // Topmost first: where Label7 lies over Image3 its hint is the one shown.
  for (auto item = paintOrder_.rbegin(); item != paintOrder_.rend(); ++item) {
    if (!(*item)->Hint.empty()) hints_.AddArea((*item)->BoundsRect(), (*item)->Hint);
  }
  hints_.AddControl(Edit1.Handle(), "Имя");
  hints_.AddControl(Edit2.Handle(), "Имя");
  hints_.AddControl(DateTimePicker1.Handle(), "Дата рождения");
  hints_.AddControl(DateTimePicker2.Handle(), "Дата рождения");
}
