// The application's error box for an error that escapes an event handler:
// its text with the full-stop rule, its caption and icon, its modality, and
// the program going on afterwards.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/error_guard.h"
#include "form_test_support.h"

namespace {

// One test feeds a table of texts straight to ErrorBoxText. The others run small handlers through
// a shown form's RunHandler, or through Guarded directly, while a MessageBoxCatcher made
// beforehand records each box, and then check what it recorded.
struct FullStopCase {
  const char* text;
  const char* shown;
};

// The last byte decides: the full stop is 0x2E, so a slash (0x2F) gets one, while a comma (0x2C)
// and a minus (0x2D) do not. Compared as signed chars, Cyrillic bytes would be negative and fall
// below it.
TEST(ErrorBoxText, AFullStopFollowsALastCharacterAboveTheFullStop) {
  const FullStopCase cases[] = {
      {"Disk full", "Disk full."},
      {"'31.02.1982' is not a valid date", "'31.02.1982' is not a valid date."},
      {"Invalid data type for 'Имя1'", "Invalid data type for 'Имя1'"},  // ' is below .
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(see above)", "(see above)"},
      {"minus -", "minus -"},
      {"comma,", "comma,"},
      {"slash /", "slash /."},  // / is just above .
      {"version 5", "version 5."},
      {"Нет доступа к реестру", "Нет доступа к реестру."},  // 8-bit letters count as unsigned
      {"Ошибка №", "Ошибка №."},
      {"", ""},  // nothing to end, nothing added
  };
  for (const FullStopCase& c : cases) EXPECT_EQ(ErrorBoxText(c.text), c.shown) << c.text;
}

// A hidden window standing in for the application's window.
struct OwnerWindow {
  OwnerWindow() {
    handle = CreateWindowExW(0, L"STATIC", L"Orvessa", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  }
  ~OwnerWindow() { DestroyWindow(handle); }
  HWND handle;
};

TEST(ErrorGuard, AnErrorInAHandlerShowsTheApplicationsBoxAndTheProgramGoesOn) {
  // Declared before the form, so its handle outlasts the form that is given it.
  OwnerWindow application;
  auto form = MakeShownForm(nullptr, application.handle);
  MessageBoxCatcher boxes(form->Handle());
  bool reachedTheEnd = false;
  form->RunHandler([&] {
    throw std::runtime_error("Нет доступа к реестру");
    reachedTheEnd = true;
  });
  // Ends the test here if no box came, before Boxes()[0] would index an empty list.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const CaughtBox& box = boxes.Boxes()[0];
  EXPECT_EQ(box.Text, "Нет доступа к реестру.");
  EXPECT_EQ(box.Caption, "Orvessa");
  EXPECT_TRUE(box.HasErrorIcon);
  EXPECT_EQ(box.Buttons, 1);
  EXPECT_EQ(box.Owner, application.handle);
  // A message box disables only its owner by itself. The owner here is the application's window,
  // so the form has to be disabled separately.
  EXPECT_FALSE(box.WatchedEnabled) << "the window can be used under the error box";
  EXPECT_FALSE(reachedTheEnd);

  // Afterwards the window works as before.
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  // The ring turning red under the pointer, then back once it leaves, shows that the form still
  // handles messages.
  MovePointerTo(*form, POINT{440, 170});
  EXPECT_EQ(RingColour(*form), RGB(255, 0, 0));
  MovePointerToScreen(*form, POINT{1, 1});
  RunUntilIdle(*form);
  EXPECT_EQ(RingColour(*form), RGB(171, 47, 20));
}

TEST(ErrorGuard, ErrorsThatAreNoStandardExceptionsAreShownToo) {
  auto form = MakeShownForm();
  MessageBoxCatcher boxes(form->Handle());
  // An int does not derive from std::exception and carries no text, hence the fixed wording.
  form->RunHandler([] { throw 42; });
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Unknown error.");
  EXPECT_EQ(boxes.Boxes()[0].Caption, "Orvessa");
  EXPECT_TRUE(boxes.Boxes()[0].HasErrorIcon);
}

TEST(ErrorGuard, AHandlerThatSucceedsShowsNothing) {
  auto form = MakeShownForm();
  MessageBoxCatcher boxes(form->Handle());
  int runs = 0;
  form->RunHandler([&] { ++runs; });
  // Proves the handler ran, so the empty list below does not come from a skipped call.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(ErrorGuard, AnErrorTextEndingInAFullStopGetsNoSecond) {
  MessageBoxCatcher boxes;
  Guarded(nullptr, [] { throw std::logic_error("Already stopped."); });
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Already stopped.");
}

}  // namespace
