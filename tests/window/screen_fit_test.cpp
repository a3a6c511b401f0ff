// Form1 on a screen too small for it at the screen's DPI (run by
// run_on_screen.sh on 1024x768 at 144 dpi and on 1366x768 at 120 dpi): it
// opens wholly on the work area, laid out at the largest scale at which it
// fits, keeps its inputs in their frames at that scale after a DPI change,
// and its caption bar can be dragged.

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

RECT RectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Each name field and date picker where the layout puts it at the
// window's layout dpi, and so inside its frame.
void ExpectInputsInTheirFrames(const TForm1& form) {
  const UINT dpi = form.Dpi();
  struct Input {
    const char* name;
    Form1Element element;
    RECT box96;
    Form1Element frame;
  };
  for (const Input& input :
       {Input{"userNameField", Form1Element::UserNameField, layout::kUserNameField, Form1Element::UserFrame},
        Input{"userBirthDatePicker", Form1Element::UserBirthDatePicker, layout::kUserBirthDatePicker,
              Form1Element::UserFrame},
        Input{"partnerNameField", Form1Element::PartnerNameField, layout::kPartnerNameField,
              Form1Element::PartnerFrame},
        Input{"partnerBirthDatePicker", Form1Element::PartnerBirthDatePicker, layout::kPartnerBirthDatePicker,
              Form1Element::PartnerFrame}}) {
    const RECT got = RectInClient(form.Handle(), ControlOf(form, input.element));
    const RECT expected = ScaledBox(input.box96, dpi);
    EXPECT_TRUE(EqualRect(&got, &expected)) << input.name << " at " << dpi << " dpi: " << got.left << ","
                                            << got.top << "," << got.right << "," << got.bottom;
    const RECT frame = BoundsOf(form, input.frame);
    RECT inside;
    IntersectRect(&inside, &got, &frame);
    EXPECT_TRUE(EqualRect(&inside, &got)) << input.name << " leaves its frame";
  }
}

// What Windows sends when the window's monitor takes another DPI: the new
// DPI and a frame scaled to it at the present top-left, which here may not
// fit the screen.
void ChangeDpi(TForm1& form, UINT dpi) {
  RECT frame;
  GetWindowRect(form.Handle(), &frame);
  const SIZE size = FrameAt(form.Handle(), dpi, dpi);
  RECT suggested{frame.left, frame.top, frame.left + size.cx, frame.top + size.cy};
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RunUntilIdle(form);
}

// Told of a DPI change on a screen too small for the window at that DPI,
// the window lays itself out at the largest scale that fits, and its
// inputs follow that scale, not the monitor's.
TEST(Form1OnASmallScreen, AfterADpiChangeTheInputsStayInTheirFramesAtTheLayoutsScale) {
  auto form = MakeShownForm();
  const UINT screenDpi = GetDpiForWindow(form->Handle());
  const RECT work = WorkArea(form->Handle());
  ExpectInputsInTheirFrames(*form);

  ChangeDpi(*form, 96);
  EXPECT_EQ(form->Dpi(), 96u);
  ExpectInputsInTheirFrames(*form);

  ChangeDpi(*form, screenDpi);
  EXPECT_EQ(form->Dpi(), LargestFittingDpi(form->Handle(), screenDpi, work));
  ExpectInputsInTheirFrames(*form);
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
