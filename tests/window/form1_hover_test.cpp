// The two hover effects and the link: the ring of the forecast button and
// the link turn red under the pointer and back when it leaves, on the
// screen as well as in the window's state; the button face's outer frame is
// no part of the click area.

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "build_settings.h"
#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

constexpr COLORREF kRingStart = RGB(171, 47, 20);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A pixel on the ring's left arc, halfway down: forecastButtonRing is 406,137 70x67 with
// a pen of 3, so its figure starts at x 407 and the pen covers 406..408.
constexpr POINT kRingPixel{407, 170};
constexpr POINT kInsideClickArea{440, 170};
constexpr POINT kButtonFaceFrame{423, 170};  // left column of forecastButtonFace, outside forecastButton
constexpr POINT kBarePartOfWindow{150, 400};

POINT LinkCentre(const TForm1& form) {
  const RECT r = BoundsOf(form, Form1Element::HomePageLink);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The one colour of the two that the link is painted in now; CLR_INVALID
// for both or neither.
COLORREF LinkColour(TForm1& form) {
  const int blue = PixelsOfColour(form, Form1Element::HomePageLink, kBlue);
  const int red = PixelsOfColour(form, Form1Element::HomePageLink, kRed);
  if (blue > 0 && red == 0) return kBlue;
  if (red > 0 && blue == 0) return kRed;
  return CLR_INVALID;
}

// Whether the window has handled a move of the pointer to `g_watchedPoint`.
POINT g_watchedPoint{};
bool g_movedOver = false;

LRESULT CALLBACK WatchMoves(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_MOUSEMOVE && GET_X_LPARAM(lParam) == g_watchedPoint.x &&
      GET_Y_LPARAM(lParam) == g_watchedPoint.y) {
    g_movedOver = true;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

POINT OutsideTheWindow(const TForm1& form) {
  RECT frame;
  GetWindowRect(form.Handle(), &frame);
  return POINT{frame.left / 2, frame.top / 2};
}

// How many pixels of the link's rectangle are (nearly) the colour.
int PixelsOfColourIn(const Rendering& picture, RECT area, COLORREF colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const COLORREF p = picture.At(x, y);
      if (std::abs(GetRValue(p) - GetRValue(colour)) < 40 &&
          std::abs(GetGValue(p) - GetGValue(colour)) < 40 &&
          std::abs(GetBValue(p) - GetBValue(colour)) < 40) {
        ++count;
      }
    }
  }
  return count;
}

class Form1Hover : public ::testing::Test {
 protected:
  void SetUp() override {
    form = MakeShownForm();
    MovePointerTo(*form, kBarePartOfWindow);
  }
  void TearDown() override { MovePointerToScreen(*form, POINT{1, 1}); }
  std::shared_ptr<TForm1> form;
};

TEST_F(Form1Hover, RingTurnsRedOverTheButtonAndBackOnABarePartOfTheWindow) {
  ASSERT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), kRingStart);

  MovePointerTo(*form, kInsideClickArea);
  EXPECT_EQ(RingColour(*form), kRed);
  EXPECT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), kRed);
  EXPECT_EQ(Rendering::Of(*form).At(kRingPixel.x, kRingPixel.y), kRed);

  MovePointerTo(*form, kBarePartOfWindow);
  EXPECT_EQ(RingColour(*form), kRingStart);
  EXPECT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), kRingStart);
}

TEST_F(Form1Hover, RingTurnsBackWhenThePointerLeavesStraightOutOfTheWindow) {
  MovePointerTo(*form, kInsideClickArea);
  ASSERT_EQ(RingColour(*form), kRed);
  MovePointerToScreen(*form, OutsideTheWindow(*form));
  // The leave is noticed when the loop falls idle after the window has been
  // told the pointer left.
  EXPECT_TRUE(RunUntil(*form, [&] { return RingColour(*form) == kRingStart; }));
  EXPECT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), kRingStart);
}

TEST_F(Form1Hover, RingTurnsBackWhenThePointerGoesOntoAnInputControl) {
  MovePointerTo(*form, kInsideClickArea);
  ASSERT_EQ(RingColour(*form), kRed);
  MovePointerTo(*form, POINT{300, 157});  // over partnerNameField
  EXPECT_EQ(RingColour(*form), kRingStart);
}

TEST_F(Form1Hover, TheButtonFacesOuterFrameLeavesTheRingAlone) {
  for (POINT frame : {kButtonFaceFrame, POINT{440, 152}, POINT{458, 170}, POINT{440, 187}}) {
    MovePointerTo(*form, frame);
    EXPECT_EQ(RingColour(*form), kRingStart) << frame.x << "," << frame.y;
  }
}

TEST_F(Form1Hover, RingTurnsBackWhenThePointerMovesFromTheClickAreaOntoTheFrame) {
  MovePointerTo(*form, kInsideClickArea);
  ASSERT_EQ(RingColour(*form), kRed);
  MovePointerTo(*form, kButtonFaceFrame);
  EXPECT_EQ(RingColour(*form), kRingStart);
  EXPECT_EQ(Rendering::OfScreen(*form).At(kRingPixel.x, kRingPixel.y), kRingStart);
}

TEST_F(Form1Hover, AClickOnTheButtonFacesOuterFrameDoesNothing) {
  MessageBoxCatcher boxes;
  const std::string before = form->InfoText();
  ClickAt(*form, kButtonFaceFrame);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(form->InfoText(), before);
  // The same click inside the frame starts a forecast, which with no names
  // asks for them.
  ClickAt(*form, kInsideClickArea);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Caption, "ZLuna");
}

TEST_F(Form1Hover, APressOnTheButtonReleasedElsewhereIsNoClick) {
  MessageBoxCatcher boxes;
  MovePointerTo(*form, kInsideClickArea);
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &press, sizeof press);
  RunUntilIdle(*form);
  MovePointerTo(*form, kBarePartOfWindow);
  INPUT release{};
  release.type = INPUT_MOUSE;
  release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &release, sizeof release);
  RunUntilIdle(*form);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Form1Hover, LeavesAreNotNoticedWhileOnlyTheWaitingEventsAreHandled) {
  MovePointerTo(*form, kInsideClickArea);
  ASSERT_EQ(RingColour(*form), kRed);
  // The pointer leaves straight out of the window and the system's leave
  // notice waits in the queue when a forecast run handles the waiting
  // events before its download: no idle work, so the ring keeps its
  // colour until the loop falls idle again.
  const POINT away = OutsideTheWindow(*form);
  SetCursorPos(away.x, away.y);
  PostMessageW(form->Handle(), WM_MOUSELEAVE, 0, 0);
  form->ProcessPendingEvents();
  EXPECT_EQ(RingColour(*form), kRed);
  RunUntilIdle(*form);
  EXPECT_EQ(RingColour(*form), kRingStart);
}

// A pass too fast for the loop to fall idle between its moves: the moves
// over the item and away from it wait in the queue together.
struct FastPass {
  const char* item;
  POINT (*over)(const TForm1&);
  COLORREF (*colour)(TForm1&);
  COLORREF resting;
  bool outOfTheWindow;  // else it ends on a bare part of the window
};

void PrintTo(const FastPass& pass, std::ostream* out) {
  *out << pass.item << (pass.outOfTheWindow ? " out of the window" : " to a bare part");
}

POINT OverTheButton(const TForm1&) { return kInsideClickArea; }

class Form1FastPass : public Form1Hover, public testing::WithParamInterface<FastPass> {};

TEST_P(Form1FastPass, AfterAPassTooFastForTheIdleLoopTheItemShowsItsRestingColour) {
  const FastPass& pass = GetParam();
  const POINT over = pass.over(*form);
  g_watchedPoint = over;
  g_movedOver = false;
  SetWindowSubclass(form->Handle(), WatchMoves, 1, 0);
  POINT end = pass.outOfTheWindow ? OutsideTheWindow(*form) : kBarePartOfWindow;
  POINT endOnScreen = end;
  if (!pass.outOfTheWindow) ClientToScreen(form->Handle(), &endOnScreen);
  // The pointer is where the pass ends; its moves arrive in one go.
  SetCursorPos(endOnScreen.x, endOnScreen.y);
  PostMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
  if (!pass.outOfTheWindow) PostMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(end.x, end.y));
  RunUntilIdle(*form);
  RemoveWindowSubclass(form->Handle(), WatchMoves, 1);
  ASSERT_TRUE(g_movedOver) << "the pass did not reach the item";
  EXPECT_EQ(pass.colour(*form), pass.resting);
}

INSTANTIATE_TEST_SUITE_P(
    RingAndLink, Form1FastPass,
    testing::Values(FastPass{"ring", OverTheButton, RingColour, kRingStart, false},
                    FastPass{"ring", OverTheButton, RingColour, kRingStart, true},
                    FastPass{"link", LinkCentre, LinkColour, kBlue, false},
                    FastPass{"link", LinkCentre, LinkColour, kBlue, true}));

TEST_F(Form1Hover, MovingOverTheButtonAgainRepaintsNothing) {
  MovePointerTo(*form, kInsideClickArea);
  ASSERT_EQ(RingColour(*form), kRed);
  RunUntilIdle(*form);
  SendMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(kInsideClickArea.x + 1, kInsideClickArea.y));
  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(form->Handle(), &dirty, FALSE))
      << dirty.left << "," << dirty.top << "," << dirty.right << "," << dirty.bottom;
}

TEST_F(Form1Hover, LinkTurnsRedUnderThePointerAndBlueWhenItLeaves) {
  const RECT link = BoundsOf(*form, Form1Element::HomePageLink);
  Rendering start = Rendering::OfScreen(*form);
  EXPECT_GT(PixelsOfColourIn(start, link, kBlue), 20);
  EXPECT_EQ(PixelsOfColourIn(start, link, kRed), 0);

  MovePointerTo(*form, LinkCentre(*form));
  EXPECT_EQ(LinkColour(*form), kRed);
  Rendering hovered = Rendering::OfScreen(*form);
  EXPECT_GT(PixelsOfColourIn(hovered, link, kRed), 20);
  EXPECT_EQ(PixelsOfColourIn(hovered, link, kBlue), 0);

  MovePointerTo(*form, kBarePartOfWindow);
  EXPECT_EQ(LinkColour(*form), kBlue);
  Rendering left = Rendering::OfScreen(*form);
  EXPECT_GT(PixelsOfColourIn(left, link, kBlue), 20);
  EXPECT_EQ(PixelsOfColourIn(left, link, kRed), 0);
}

TEST_F(Form1Hover, LinkClickOpensTheHomePageAndChangesNothingInTheWindow) {
  std::vector<std::pair<HWND, std::wstring>> opened;
  form->OpenAddress = [&](HWND owner, const std::wstring& address) {
    opened.emplace_back(owner, address);
  };
  const std::string info = form->InfoText();
  ClickAt(*form, LinkCentre(*form));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, form->Owner());
  EXPECT_EQ(Text1251From(opened[0].second), HomePageAddress);
  EXPECT_EQ(form->InfoText(), info);
  EXPECT_EQ(NameOf(*form, Form1Element::HomePageLink), HomePageShortAddress);
}

TEST(HomePage, TheLinkShowsTheShortFormOfTheAddressItOpens) {
  const std::string full = HomePageAddress;
  const std::string shortForm = HomePageShortAddress;
  EXPECT_EQ(full.find("://"), full.find(':'));
  EXPECT_NE(full.find(shortForm), std::string::npos);
  EXPECT_EQ(shortForm.find("://"), std::string::npos);
}

}  // namespace
