#pragma once
// The program's one window, Form1 of class TForm1: the inputs of a forecast,
// the round forecast button with its ring, the three labels that show a
// forecast, the title block and the home page link. The pictures, labels and
// shapes are painted by the window itself, in their painting order, into an
// off-screen bitmap first; the name fields and date pickers are child windows.
// The window is the ForecastView that a forecast run drives. Its items and
// controls are its own: what is on its screen it gives out in one table
// (form1_screen.h), which screen readers and the tests read.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/dpi_scale.h"
#include "drawing/font_style.h"
#include "drawing/gdi_object.h"
#include "controls/hints.h"
#include "controls/input_controls.h"
#include "controls/label.h"
#include "controls/picture.h"
#include "controls/shape.h"
#include "forecast_run.h"
#include "accessibility/form1_accessibility.h"
#include "horoscope_page_source.h"
#include "main_window/form1_screen.h"
#include "main_window/remembered_inputs.h"

class TForm1 final : public ForecastView {
 public:
  // Builds the window, hidden, with all its items and controls, then runs
  // FormCreate. `owner` is the application's window (it carries the
  // taskbar entry and owns the error box); the pages of a forecast come
  // from `pages`, and the inputs are loaded from and stored to
  // `rememberedInputs`. Both must outlive the window.
  TForm1(HINSTANCE instance, HWND owner, HoroscopePageSource& pages,
         const RememberedInputs& rememberedInputs);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }
  HWND Owner() const { return owner_; }
  // The DPI the window is laid out for, and its client area's size there:
  // the monitor's, or a smaller one at which the window fits the monitor's
  // work area.
  UINT Dpi() const { return dpi_; }
  SIZE ClientSize() const;
  // The window is shown for the first time, centred, with userNameField focused.
  void Show();

  // The work the event loop does when it falls idle: finds which item is
  // under the pointer now and runs the leave handler of every item that
  // the pointer entered and has left since.
  void MouseIdle();

  // Runs one event handler the way the window runs each of its own: an
  // exception that escapes it is shown in the application's error box.
  void RunHandler(const std::function<void()>& handler) noexcept;

  // Event handlers.
  void FormCreate();
  void FormClose();
  void FormEndSession();
  void OnForecastButtonClick();
  void OnForecastButtonMouseMove();
  void OnForecastButtonMouseLeave();
  void OnHomePageLinkClick();
  void OnHomePageLinkMouseMove();
  void OnHomePageLinkMouseLeave();

  // ForecastView.
  std::string InfoText() override;
  void SetInfoText(const std::string& text) override;
  void SetPairText(const std::string& text) override;
  void SetVerdictText(const std::string& text) override;
  void SetResultsVisible(bool visible) override;
  void ProcessPendingEvents() override;
  void ShowInformation(const std::string& text, const std::string& caption) override;

  std::string HintAt(POINT clientPoint) const { return hints_.HintAt(clientPoint); }

  // What is on the screen now, element by element.
  const ScreenTable& Screen() const { return screen_; }

  // How the link opens an address; the shell's "open" verb unless replaced.
  std::function<void(HWND owner, const std::wstring& address)> OpenAddress;
  // Whether Windows' high-contrast mode is on, asked at every paint; the
  // system's setting unless replaced.
  std::function<bool()> IsHighContrast = &TForm1::HighContrastIsOn;

 private:
  // What the pickers show when nothing is stored, as on the first start.
  static constexpr BirthDate kStartingUserBirthDate{std::chrono::year{1980}, std::chrono::June,
                                                    std::chrono::day{21}};
  static constexpr BirthDate kStartingPartnerBirthDate{std::chrono::year{1982}, std::chrono::August,
                                                       std::chrono::day{31}};

  GdiObject<HFONT> defaultFont_;

  // The painted items, declared in painting order.
  TImage backgroundPicture;   // drawn from 20 pixels above the client area
  TLabel homePageLink;        // the maker's home page; blue, red under the pointer
  TLabel userCaption;         // over the user's name and birth date
  TShape userFrame;           // the white frame behind the user's inputs
  TLabel partnerCaption;      // over the partner's name and birth date
  TShape partnerFrame;        // the white frame behind the partner's inputs
  TImage logoPicture;         // the heart left of the title
  TLabel titleLabel;          // "Zelvina"
  TLabel subtitleLabel;
  TLabel infoText;            // starting text, waiting text, then the horoscope
  TLabel pairLine;            // both names with their signs
  TLabel verdictLabel;        // the compatibility verdict
  TShape forecastButtonRing;  // red while the pointer is on the button
  TImage forecastButtonFace;
  TLabel versionLine;
  TLabel forecastButton;      // the invisible click area, one pixel inside the face

  // The input controls, in tab order.
  TEdit userNameField;
  TDateTimePicker userBirthDatePicker;
  TEdit partnerNameField;
  TDateTimePicker partnerBirthDatePicker;

  // The horoscope pages of the forecasts.
  HoroscopePageSource& horoscopePages_;

  // The store of the remembered inputs, open for the window's life.
  const RememberedInputs& rememberedInputs_;
  void StoreInputs() const;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void WireHandlers();
  void RunItemHandler(const std::function<void()>& handler) noexcept;
  void ScaleItems();
  void LayOutAt(UINT dpi);
  void PlaceControls();
  void MoveHintAreas();
  SIZE FrameSizeAt(UINT layoutDpi, UINT frameDpi) const;
  SIZE FrameSizeAt(UINT layoutDpi) const;
  UINT FittingLayoutDpi(UINT windowDpi, HMONITOR monitor) const;
  void PlaceFrame(POINT topLeft);
  SIZE OnGetDpiScaledSize(UINT dpi) const;
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void OnMoved();
  void CreateFormWindow(HINSTANCE instance);
  void CreateWindowAndControls(HINSTANCE instance);
  void MakeWindowAndControls(HINSTANCE instance);
  void AddHints(HINSTANCE instance);
  void Paint();
  // Paints every item, in painting order, in client coordinates of `dc`.
  void PaintItems(HDC dc, const RECT& area) const;
  // The topmost visible painted item at a client point, or nullptr.
  const TGraphicItem* ItemAt(POINT clientPoint) const;
  static bool HighContrastIsOn();
  static void OpenWithTheShell(HWND window, const std::wstring& address);
  void ShowPaintError();
  void OnMouseMove(POINT clientPoint);
  void Entered(const TGraphicItem* item);
  const TGraphicItem* ItemUnderPointer() const;
  void OnLeftButtonDown(POINT clientPoint);
  void OnLeftButtonUp(POINT clientPoint);
  bool OnSetCursor();
  void OnClose();
  void OnActivate(bool active);

  void Invalidate(const RECT& area);
  void SetLabelCaption(TLabel& label, Form1Element element, const std::string& text);
  void SetLabelVisible(TLabel& label, Form1Element element, bool visible);
  // Writes the table of what is on the screen anew.
  void UpdateScreen();

  // Messages the window posts to itself: a forecast click that came while
  // a run handled its pending events, to start its own run once that run
  // has ended; and an error of a paint, shown once the paint has ended.
  static constexpr UINT kForecastClickAfterRun = WM_APP + 1;
  static constexpr UINT kShowPaintError = WM_APP + 2;

  HWND owner_;
  HWND handle_ = nullptr;
  // Whether a forecast run is on, and the clicks on the forecast button
  // that came during it. Runs never nest: those clicks wait for the run's
  // end. The button stays enabled and shows nothing of it.
  bool forecastRunning_ = false;
  int clicksDuringRun_ = 0;
  std::exception_ptr paintError_;  // waiting to be shown
  std::vector<TGraphicItem*> paintOrder_;
  std::vector<std::pair<const TGraphicItem*, UINT>> hintAreas_;  // with their hint's id
  UINT dpi_ = kLayoutDpi;        // the layout's scale
  UINT windowDpi_ = kLayoutDpi;  // the monitor's, which the frame is drawn at
  THints hints_;
  // Items with a leave handler that the pointer entered and whose leave
  // handler has not run since.
  std::vector<const TGraphicItem*> enteredItems_;
  const TGraphicItem* pressedItem_ = nullptr;  // where the left button went down
  bool trackingLeave_ = false;
  HWND lastFocus_ = nullptr;
  ScreenTable screen_;
  // What screen readers find of the window and hear from it.
  Form1Accessibility accessibility_{screen_};
};
