#pragma once
// What the window tests share: a Form1 made in the test process and shown,
// the event loop run until it falls idle, real pointer and key input, a
// rendering of the client area to look at pixels, and a catcher for the
// message boxes the window shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/input_controls.h"
#include "drawing/font_style.h"
#include "horoscope_page_source.h"
#include "main_window/form1.h"
#include "main_window/form1_screen.h"

// The window as its table of what is on the screen shows it, the one way
// the tests look at its elements.
const ScreenElement& ElementOf(const TForm1& form, Form1Element element);
inline std::string NameOf(const TForm1& form, Form1Element element) { return ElementOf(form, element).name; }
inline RECT BoundsOf(const TForm1& form, Form1Element element) { return ElementOf(form, element).bounds; }
inline bool Shows(const TForm1& form, Form1Element element) { return ElementOf(form, element).shows; }
inline HWND ControlOf(const TForm1& form, Form1Element element) { return ElementOf(form, element).control; }
// An input of the window, worked through its own window as the user's keys would.
inline TEdit FieldOf(const TForm1& form, Form1Element element) { return TEdit(ControlOf(form, element)); }
inline TDateTimePicker PickerOf(const TForm1& form, Form1Element element) {
  return TDateTimePicker(ControlOf(form, element));
}

// Runs the program's event loop until it has dispatched everything waiting
// and fallen idle once (the idle work included).
void RunUntilIdle(TForm1& form);
// Runs the event loop, waiting for messages, until the condition holds;
// false when it still does not after a bound that no machine needs.
bool RunUntil(TForm1& form, const std::function<bool()>& condition);

// Moves the real pointer to a client point of the window (or anywhere on the
// screen), as a mouse would, and lets the window see it: each input helper
// returns once a window of the test that is under the pointer or has the
// focus has taken its input, and the loop has fallen idle.
void MovePointerTo(TForm1& form, POINT clientPoint);
void MovePointerToScreen(TForm1& form, POINT screenPoint);
// A left click at a client point: the pointer goes there, the button goes
// down and up.
void ClickAt(TForm1& form, POINT clientPoint);
// Presses and releases one key (with Shift held when asked) through the
// system's input, so it travels the event loop like the user's key.
void PressKey(TForm1& form, WORD virtualKey, bool shift = false);

// The client area as the window paints it: 32-bit pixels, top row first.
class Rendering {
 public:
  static Rendering Of(TForm1& form);
  // What is on the screen in the window's client area once the event loop
  // has fallen idle, or right now, with no message handled.
  static Rendering OfScreen(TForm1& form);
  static Rendering OfScreenNow(TForm1& form);
  COLORREF At(int x, int y) const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<COLORREF> pixels_;
};

// The colour the window paints the forecast button's ring in now: a pixel
// on its left arc, halfway down (the pen, 3 pixels at 96 dpi, covers the
// ring's first columns at any scale).
COLORREF RingColour(TForm1& form);
// How many pixels of an element the window paints exactly in `colour` now.
int PixelsOfColour(TForm1& form, Form1Element element, COLORREF colour);

// Whether the window paints an element's text as the system draws that
// text in `font` at the window's DPI, in `colour`, laid out by DrawTextW's
// `flags`: every pixel that such a text covers wholly has that colour in
// the window too, and there are such pixels. A text in another face, size,
// weight, underline or colour covers other pixels.
testing::AssertionResult DrawnInFont(TForm1& form, Form1Element element, const FontStyle& font,
                                     COLORREF colour, UINT flags);

// A message box seen by the catcher: read and closed at once.
struct CaughtBox {
  std::string Text;     // Windows-1251, as the box shows it
  std::string Caption;  // Windows-1251
  bool OwnerEnabled;    // whether the owner window was enabled while it showed
  HWND Owner;
  bool HasErrorIcon;
  bool HasInformationIcon;
  int Buttons;          // push buttons in the box
  bool WatchedEnabled;  // whether the window the catcher watches was enabled
};

// While it lives, every message box of this thread is read and closed with
// its OK button as soon as it is shown.
class MessageBoxCatcher {
 public:
  // `watched`: a window whose enabled state is noted while each box shows.
  explicit MessageBoxCatcher(HWND watched = nullptr);
  ~MessageBoxCatcher();
  MessageBoxCatcher(const MessageBoxCatcher&) = delete;
  MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

  const std::vector<CaughtBox>& Boxes() const;
};

// The horoscope pages of a test: the bodies it gives, by page name; any
// other page fails, as a page does when the server cannot be reached.
class FakePages : public HoroscopePageSource {
 public:
  FakePages() = default;
  explicit FakePages(std::map<std::string, std::string> bodies) : bodies_(std::move(bodies)) {}
  std::string FetchHoroscopePage(const std::string& pageName) override;
  std::vector<std::string> Requested;

 private:
  std::map<std::string, std::string> bodies_;
};

// Form1 as main.cpp makes it, with no owner unless given one: its pages
// from `pages` (by default pages that all fail) and a store of the
// remembered inputs opened just before it. The pointer keeps both alive.
std::shared_ptr<TForm1> MakeForm(std::unique_ptr<HoroscopePageSource> pages = nullptr,
                                 HWND owner = nullptr);
// The same with nothing remembered, shown on the screen.
std::shared_ptr<TForm1> MakeShownForm(std::unique_ptr<HoroscopePageSource> pages = nullptr,
                                      HWND owner = nullptr);

// The base address of the test nginx that serves the sample site.
std::string SampleSiteAddress();
