// The start-up pieces and the real event loop: the application's window
// with the title, Form1 owned by it and hidden until the loop shows it, and
// the loop that runs until the window is closed and notices on its own,
// while it waits, that the pointer has left the forecast button.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "application.h"
#include "form_test_support.h"
#include "controls/text_1251.h"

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

TEST(Application, TheLoopShowsTheWindowNoticesALeaveWhileWaitingAndEndsWithTheClose) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  TApplication application(instance);
  application.Initialize();
  application.SetTitle("Orvessa");
  FakePages pages;
  const RememberedInputs rememberedInputs;
  TForm1 form(instance, application.Handle(), pages, rememberedInputs);
  const HWND window = form.Handle();
  POINT button = kForecastButton;
  ClientToScreen(window, &button);

  // The test's hand on the mouse, from another thread, while the loop runs:
  // onto the button, then straight out of the window. Nothing of the test
  // wakes the loop after that; the ring must turn back by itself.
  std::atomic<bool> shown{false}, red{false}, back{false};
  std::thread user([&] {
    for (int i = 0; i < 2000 && !IsWindowVisible(window); ++i) Sleep(10);
    shown = IsWindowVisible(window) != FALSE;
    SetCursorPos(button.x, button.y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    for (int i = 0; i < 2000 && !red; ++i) {
      red = ScreenPixel(window, kRingPixel) == RGB(255, 0, 0);
      Sleep(10);
    }
    SetCursorPos(1, 1);
    for (int i = 0; i < 3000 && !back; ++i) {
      back = ScreenPixel(window, kRingPixel) == RGB(171, 47, 20);
      Sleep(10);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  application.Run(form);
  user.join();

  EXPECT_TRUE(shown);
  EXPECT_TRUE(red) << "the ring did not turn red under the pointer";
  EXPECT_TRUE(back) << "the waiting loop did not notice the pointer leave the window";
  EXPECT_FALSE(IsWindow(window)) << "the loop ended but the window is still there";
  EXPECT_EQ(form.Handle(), nullptr);
}

}  // namespace
