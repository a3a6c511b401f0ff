// How Form1 paints: a repaint of part of the window paints that part alone,
// exactly as the whole window renders it, and a paint that fails shows its
// error once the paint has ended, never from inside it.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

#include "form_test_support.h"

namespace {

// Paints the window's client area on the screen black, as no paint of the
// window would.
void BlackenOnScreen(TForm1& form) {
  HDC dc = GetDC(form.Handle());
  RECT client;
  GetClientRect(form.Handle(), &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(form.Handle(), dc);
  GdiFlush();
}

TEST(Form1Paint, ARepaintOfPartOfTheWindowPaintsThatPartAloneAsTheWholeWindowRendersIt) {
  auto form = MakeShownForm();
  MovePointerToScreen(*form, POINT{1, 1});
  const Rendering whole = Rendering::Of(*form);
  // Parts at the corners, across the ring and through the info text.
  for (const RECT& part : {RECT{0, 0, 13, 7}, RECT{405, 135, 478, 206}, RECT{283, 240, 521, 301},
                           RECT{571, 563, 590, 584}}) {
    SCOPED_TRACE(testing::Message() << part.left << "," << part.top);
    BlackenOnScreen(*form);
    InvalidateRect(form->Handle(), &part, FALSE);
    const Rendering shown = Rendering::OfScreen(*form);
    int differing = 0;
    for (int y = part.top; y < part.bottom; ++y) {
      for (int x = part.left; x < part.right; ++x) differing += shown.At(x, y) != whole.At(x, y);
    }
    EXPECT_EQ(differing, 0);
    // Just outside the part nothing was painted.
    if (part.right < 590) {
      EXPECT_EQ(shown.At(part.right, part.top), RGB(0, 0, 0));
    }
    if (part.bottom < 584) {
      EXPECT_EQ(shown.At(part.left, part.bottom), RGB(0, 0, 0));
    }
  }
  InvalidateRect(form->Handle(), nullptr, FALSE);
  RunUntilIdle(*form);
}

// Whether the window is inside its WM_PAINT, watched from a subclass.
int g_paintDepth = 0;

LRESULT CALLBACK WatchPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message != WM_PAINT) return DefSubclassProc(window, message, wParam, lParam);
  ++g_paintDepth;
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  --g_paintDepth;
  return result;
}

// Notes whether a message box came up inside the window's WM_PAINT.
HHOOK g_boxHook = nullptr;
std::vector<bool> g_boxInsidePaint;

LRESULT CALLBACK NoteBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    wchar_t className[16] = {};
    GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16);
    if (lstrcmpW(className, L"#32770") == 0) g_boxInsidePaint.push_back(g_paintDepth > 0);
  }
  return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

TEST(Form1Paint, APaintThatFailsShowsItsErrorAfterThePaintHasEnded) {
  auto form = MakeShownForm();
  MovePointerToScreen(*form, POINT{1, 1});
  SetWindowSubclass(form->Handle(), WatchPaint, 1, 0);
  g_boxInsidePaint.clear();
  g_boxHook = SetWindowsHookExW(WH_CBT, NoteBox, nullptr, GetCurrentThreadId());
  MessageBoxCatcher boxes;

  // The process's GDI objects used up: the paint finds no room for its
  // off-screen bitmap.
  std::vector<HPEN> pens;
  while (pens.size() < 200000) {
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    if (!pen) break;
    pens.push_back(pen);
  }
  ASSERT_LT(pens.size(), 200000u) << "the system never ran out of GDI objects";
  InvalidateRect(form->Handle(), nullptr, FALSE);
  UpdateWindow(form->Handle());
  const bool boxDuringThePaint = !boxes.Boxes().empty();
  for (HPEN pen : pens) DeleteObject(pen);
  RunUntil(*form, [&] { return !boxes.Boxes().empty(); });

  EXPECT_FALSE(boxDuringThePaint);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "The system has no room left to paint the window.");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "Orvessa");
  ASSERT_EQ(g_boxInsidePaint.size(), 1u);
  EXPECT_FALSE(g_boxInsidePaint[0]) << "the error box opened inside WM_PAINT";
  UnhookWindowsHookEx(g_boxHook);
  RemoveWindowSubclass(form->Handle(), WatchPaint, 1);

  // The next paint, with room again, paints the window.
  const Rendering whole = Rendering::Of(*form);
  BlackenOnScreen(*form);
  InvalidateRect(form->Handle(), nullptr, FALSE);
  const Rendering shown = Rendering::OfScreen(*form);
  EXPECT_EQ(shown.At(295, 300), whole.At(295, 300));
  EXPECT_NE(shown.At(10, 10), RGB(0, 0, 0));
}

}  // namespace
