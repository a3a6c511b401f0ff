// Form1 on a screen too small for it at the screen's DPI (run by
// run_on_screen.sh on 1024x768 at 144 dpi and on 1366x768 at 120 dpi): it
// opens wholly on the work area, laid out at the largest scale at which it
// fits, and its caption bar can be dragged.

// The per-DPI frame of Windows 10, which the test computes frames with.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#include <windows.h>

#include <gtest/gtest.h>

#include "main_window/form1_layout.h"
#include "form_test_support.h"

namespace {

namespace layout = Form1Layout;

RECT WorkArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

SIZE FrameAt(HWND window, UINT layoutDpi, UINT frameDpi) {
  RECT frame{0, 0, ScaledLength(layout::kClientWidth, layoutDpi),
             ScaledLength(layout::kClientHeight, layoutDpi)};
  AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), frameDpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// The scale the window should take: the largest from the screen's dpi
// down to 96 at which its frame fits the work area.
UINT LargestFittingDpi(HWND window, UINT screenDpi, const RECT& work) {
  for (UINT dpi = screenDpi; dpi > 96; --dpi) {
    const SIZE frame = FrameAt(window, dpi, screenDpi);
    if (frame.cx <= work.right - work.left && frame.cy <= work.bottom - work.top) return dpi;
  }
  return 96;
}

TEST(Form1OnASmallScreen, OpensWhollyOnTheWorkAreaAtTheLargestScaleThatFits) {
  auto form = MakeShownForm();
  const UINT screenDpi = GetDpiForWindow(form->Handle());
  const RECT work = WorkArea(form->Handle());
  ASSERT_GT(screenDpi, 96u) << "the test process does not see the screen's DPI";

  RECT frame;
  GetWindowRect(form->Handle(), &frame);
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_LE(frame.right, work.right);
  EXPECT_LE(frame.bottom, work.bottom);

  // 1024 x 768 at 144 dpi: 885 x 876 and the frame are too tall, and the
  // window takes a smaller scale. (1366 x 768 at 120 dpi holds the 738 x
  // 730 window with its frame here, where no taskbar takes a part.)
  const UINT dpi = form->Dpi();
  EXPECT_EQ(dpi, LargestFittingDpi(form->Handle(), screenDpi, work));
  if (work.bottom - work.top < FrameAt(form->Handle(), screenDpi, screenDpi).cy) {
    EXPECT_LT(dpi, screenDpi);
  }
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, ScaledLength(layout::kClientWidth, dpi));
  EXPECT_EQ(client.bottom, ScaledLength(layout::kClientHeight, dpi));
  // The items and controls take that scale.
  const RECT button = BoundsOf(*form, Form1Element::ForecastButton);
  const RECT expected = ScaledBox(layout::kForecastButtonRing, dpi);
  EXPECT_TRUE(EqualRect(&button, &expected));
  const RECT clickArea = ScaledBox(layout::kForecastButton, dpi);
  EXPECT_EQ(form->HintAt(POINT{clickArea.left, clickArea.top}), "Прогноз!");
}

// The hand on the mouse while the system's move loop has the thread: each
// tick of a timer of the thread does the next step.
int g_dragStep = 0;
POINT g_dragTarget{};

void CALLBACK DragStep(HWND, UINT, UINT_PTR timer, DWORD) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  if (g_dragStep == 0) {
    SetCursorPos(g_dragTarget.x, g_dragTarget.y);
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
  } else {
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    KillTimer(nullptr, timer);
  }
  SendInput(1, &input, sizeof input);
  ++g_dragStep;
}

TEST(Form1OnASmallScreen, ItsCaptionBarCanBeDragged) {
  auto form = MakeShownForm();
  RECT before;
  GetWindowRect(form->Handle(), &before);
  POINT clientOrigin{0, 0};
  ClientToScreen(form->Handle(), &clientOrigin);
  // The middle of the caption bar, away from the close box.
  const POINT caption{before.left + (before.right - before.left) / 3, (before.top + clientOrigin.y) / 2};
  ASSERT_EQ(SendMessageW(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
  MovePointerToScreen(*form, caption);

  constexpr POINT kBy{40, 30};
  g_dragStep = 0;
  g_dragTarget = POINT{caption.x + kBy.x, caption.y + kBy.y};
  SetTimer(nullptr, 0, 100, DragStep);
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &press, sizeof press);
  EXPECT_TRUE(RunUntil(*form, [] { return g_dragStep >= 2; }));
  RECT after;
  ASSERT_TRUE(RunUntil(*form, [&] {
    GetWindowRect(form->Handle(), &after);
    return after.left == before.left + kBy.x && after.top == before.top + kBy.y;
  })) << "the window is at " << after.left << "," << after.top << " after a drag from " << before.left << ","
      << before.top;
  MovePointerToScreen(*form, POINT{1, 1});
}

}  // namespace
