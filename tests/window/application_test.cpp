// The start-up pieces and the real event loop: the application's window
// with the title, Form1 owned by it and hidden until the loop shows it, and
// the loop that runs until the window is closed and notices on its own,
// while it waits, that the pointer has left the forecast button.

#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "program/application.h"
#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

std::string TextOf(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return Text1251From(text);
}

COLORREF ScreenPixel(HWND window, POINT clientPoint) {
  ClientToScreen(window, &clientPoint);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, clientPoint.x, clientPoint.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST(Application, ItsWindowCarriesTheTitleAndOwnsTheHiddenMainWindow) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  TApplication application(instance);
  application.Initialize();
  application.SetTitle("Orvessa");
  FakePages pages;
  const RememberedInputs rememberedInputs;
  TForm1 form(instance, application.Handle(), pages, rememberedInputs);
  EXPECT_EQ(TextOf(application.Handle()), "Orvessa");
  EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), application.Handle());
  EXPECT_EQ(GetWindow(application.Handle(), GW_OWNER), nullptr);
  EXPECT_FALSE(GetWindowLongPtrW(application.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(IsWindowVisible(form.Handle())) << "shown before the event loop";
  EXPECT_NE(GetClassLongPtrW(application.Handle(), GCLP_HICON), 0) << "no icon for the taskbar";
  RECT size;
  GetWindowRect(application.Handle(), &size);
  EXPECT_EQ(size.right - size.left, 0);
  EXPECT_EQ(size.bottom - size.top, 0);
}

constexpr POINT kRingPixel{407, 170};
constexpr POINT kForecastButton{440, 170};
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kRingAtRest = RGB(171, 47, 20);

// The test's hand on the mouse. It works from a timer of the loop's own
// thread: under Wine a second thread that reads the screen while the loop
// changes the pointer's shape can deadlock inside Xlib.
struct Hand {
  enum class Step { WaitForTheWindow, WaitForRed, Left } step = Step::WaitForTheWindow;
  HWND window = nullptr;
  POINT button{};
  int ticks = 0;
  bool shown = false, red = false, back = false;
};
Hand* theHand = nullptr;

TForm1* theForm = nullptr;

// Watches the window's paints once the hand has left: the first that shows
// the ring at rest again closes the window.
LRESULT CALLBACK CloseOnceTheRingIsBack(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR) {
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_PAINT && theHand && theHand->step == Hand::Step::Left && !theHand->back &&
      RingColour(*theForm) == kRingAtRest) {
    theHand->back = true;
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return result;
}

constexpr int kTicksAllowed = 2000;  // 20 s at 10 ms: long enough for any machine

void CALLBACK HandTick(HWND, UINT, UINT_PTR timer, DWORD) {
  Hand& hand = *theHand;
  if (++hand.ticks > kTicksAllowed) {
    KillTimer(nullptr, timer);
    PostMessageW(hand.window, WM_CLOSE, 0, 0);
    return;
  }
  switch (hand.step) {
    case Hand::Step::WaitForTheWindow:
      if (!IsWindowVisible(hand.window)) return;
      hand.shown = true;
      SetCursorPos(hand.button.x, hand.button.y);
      {
        INPUT move{};
        move.type = INPUT_MOUSE;
        move.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &move, sizeof move);
      }
      hand.step = Hand::Step::WaitForRed;
      return;
    case Hand::Step::WaitForRed:
      if (ScreenPixel(hand.window, kRingPixel) != kRed) return;
      hand.red = true;
      // Straight out of the window; from here on nothing of the test wakes
      // the loop, so the ring must turn back by itself.
      KillTimer(nullptr, timer);
      SetCursorPos(1, 1);
      hand.step = Hand::Step::Left;
      return;
    case Hand::Step::Left:
      return;
  }
}

TEST(Application, TheLoopShowsTheWindowNoticesALeaveWhileWaitingAndEndsWithTheClose) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  TApplication application(instance);
  application.Initialize();
  application.SetTitle("Orvessa");
  FakePages pages;
  const RememberedInputs rememberedInputs;
  TForm1 form(instance, application.Handle(), pages, rememberedInputs);
  const HWND window = form.Handle();

  Hand hand;
  hand.window = window;
  hand.button = kForecastButton;
  ClientToScreen(window, &hand.button);
  theHand = &hand;

  // When the loop notices the leave, the ring turns back to rest, which
  // the window paints; from inside that paint the window is closed.
  theForm = &form;
  SetWindowSubclass(window, CloseOnceTheRingIsBack, 1, 0);

  // Should the leave never be noticed, a watchdog ends the loop; it only
  // posts, which wakes the loop, so it marks its own close as a failure.
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> watchdogFired{false};
  std::thread watchdog([&] {
    if (WaitForSingleObject(ended, 60000) == WAIT_TIMEOUT) {
      watchdogFired = true;
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
  });

  SetTimer(nullptr, 0, 10, HandTick);
  application.Run(form);
  SetEvent(ended);
  watchdog.join();
  CloseHandle(ended);
  theHand = nullptr;

  EXPECT_TRUE(hand.shown);
  EXPECT_TRUE(hand.red) << "the ring did not turn red under the pointer";
  EXPECT_TRUE(hand.back && !watchdogFired)
      << "the waiting loop did not notice the pointer leave the window";
  EXPECT_FALSE(IsWindow(window)) << "the loop ended but the window is still there";
  EXPECT_EQ(form.Handle(), nullptr);
}

}  // namespace
