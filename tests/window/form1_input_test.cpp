// The name fields and the date pickers: the 12-character limit for typing
// and pasting, Windows-1251 at the controls' edge, and the picker's range.

#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "form_test_support.h"
#include "drawing/text_1251.h"

namespace {

using namespace std::chrono;

// Each UTF-16 unit goes straight to the edit control as WM_CHAR, so neither the focus nor the
// keyboard layout matters and Cyrillic can be typed on any machine. SendMessageW returns once the
// control has handled the character, so the text can be read at once.
void Type(HWND edit, const std::wstring& text) {
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  // Emptying the clipboard also makes the given window its owner, which SetClipboardData relies
  // on.
  EmptyClipboard();
  // CF_UNICODETEXT must end in a null, hence the extra character; the size is in bytes, two for
  // each wchar_t.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  // Once this succeeds the memory belongs to the system, so it is not freed here. The clipboard
  // takes only movable memory, and it has to be unlocked first.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

class Form1Inputs : public ::testing::Test {
 protected:
  // Each test starts with a form of its own, so texts and dates set by one do not reach the next.
  void SetUp() override { form = MakeShownForm(); }
  std::shared_ptr<TForm1> form;
};

TEST_F(Form1Inputs, TypingStopsAtTwelveCharacters) {
  // Ten letters and three digits make 13 characters, so the last digit, 3, is dropped. The second
  // name has 16 letters and loses the four after "l".
  Type(ControlOf(*form, Form1Element::UserNameField), L"Александра123");
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "Александра12");
  Type(ControlOf(*form, Form1Element::PartnerNameField), L"abcdefghijklmnop");
  EXPECT_EQ(FieldOf(*form, Form1Element::PartnerNameField).Text(), "abcdefghijkl");
}

TEST_F(Form1Inputs, TextPastedIntoAnEmptyFieldIsCutToTwelve) {
  // The word has 19 letters; the paste is cut after the twelfth instead of being refused whole.
  PutOnClipboard(form->Handle(), L"Константинопольский");
  SendMessageW(ControlOf(*form, Form1Element::PartnerNameField), WM_PASTE, 0, 0);
  EXPECT_EQ(FieldOf(*form, Form1Element::PartnerNameField).Text(), "Константиноп");
}

TEST_F(Form1Inputs, ALongerLoadedNameStaysWholeAndCanOnlyShrink) {
  const std::string twenty = "Абвгдеёжзийклмнопрст";
  // One byte per letter: the check also proves that the narrow literals are compiled as
  // Windows-1251, since UTF-8 would give 40.
  ASSERT_EQ(twenty.size(), 20u);
  // Text set by the program is not held to the 12 characters that bound typing and pasting.
  FieldOf(*form, Form1Element::UserNameField).SetText(twenty);
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), twenty);
  // An empty selection at the end: with text selected, the typed letter would replace it rather
  // than meet the limit, and the backspace would delete the selection instead of the last letter.
  SendMessageW(ControlOf(*form, Form1Element::UserNameField), EM_SETSEL, 20, 20);
  Type(ControlOf(*form, Form1Element::UserNameField), L"у");
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), twenty);
  // An edit control takes the backspace character as the key itself, so 20 letters become 19,
  // still above the limit.
  Type(ControlOf(*form, Form1Element::UserNameField), std::wstring(1, L'\b'));
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), twenty.substr(0, 19));
}

TEST_F(Form1Inputs, RealKeystrokesReachTheFocusedField) {
  ASSERT_EQ(GetFocus(), ControlOf(*form, Form1Element::UserNameField));
  // The virtual-key code of a letter is its capital's ASCII code, and Shift is held to get
  // capitals. Unlike Type, this goes to whichever control has the focus, which is why the focus is
  // asserted first.
  for (WORD key : {WORD('I'), WORD('V'), WORD('A'), WORD('N')}) PressKey(*form, key, true);
  EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), "IVAN");
}

struct TextCase {
  const wchar_t* typed;
  const char* text1251;
};

TEST_F(Form1Inputs, NamesAreWindows1251AndLettersItLacksBecomeQuestionMarks) {
  const TextCase cases[] = {
      {L"Иван", "Иван"},
      {L"Ёлка ёж", "Ёлка ёж"},
      {L"Zoë", "Zo?"},            // ë is not in code page 1251
      {L"中文", "??"},
      {L"Ā", "?"},                // no best fit to a plain A
      {L"№ «»", "№ «»"},
  };
  for (const TextCase& c : cases) {
    // The cases share one field, so what the last one left would come before the new text and use
    // up the limit.
    FieldOf(*form, Form1Element::UserNameField).SetText("");
    Type(ControlOf(*form, Form1Element::UserNameField), c.typed);
    EXPECT_EQ(FieldOf(*form, Form1Element::UserNameField).Text(), c.text1251) << Text1251From(c.typed);
  }
  FieldOf(*form, Form1Element::PartnerNameField).SetText("Мария");
  wchar_t shown[32] = {};
  // The other direction: a 1251 text given to the field must reach the control as proper UTF-16,
  // so it is read from the window and not through Text().
  GetWindowTextW(ControlOf(*form, Form1Element::PartnerNameField), shown, 32);
  EXPECT_STREQ(shown, L"Мария");
}

TEST_F(Form1Inputs, APickerGivesItsDateWithoutTheTimeOfDay) {
  SYSTEMTIME late{};
  late.wYear = 1990;
  late.wMonth = 12;
  late.wDay = 31;
  late.wHour = 23;
  late.wMinute = 59;
  SendMessageW(ControlOf(*form, Form1Element::UserBirthDatePicker), DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&late));
  // The time was one minute to midnight, so any rounding up would show as 1 January 1991.
  EXPECT_EQ(PickerOf(*form, Form1Element::UserBirthDatePicker).Date(), (year_month_day{year{1990}, December, day{31}}));
}

TEST_F(Form1Inputs, SetDateShowsTheDateInThePicker) {
  PickerOf(*form, Form1Element::PartnerBirthDatePicker).SetDate(year_month_day{year{1987}, September, day{3}});
  SYSTEMTIME shown{};
  // Asks the control itself, so an error shared by SetDate and Date() cannot hide.
  SendMessageW(ControlOf(*form, Form1Element::PartnerBirthDatePicker), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown.wYear, 1987);
  EXPECT_EQ(shown.wMonth, 9);
  EXPECT_EQ(shown.wDay, 3);
}

// Accepts must say exactly what the real picker takes: the picker itself,
// handed each date, is the judge.
TEST_F(Form1Inputs, AcceptsAgreesWithThePickerAtBothEndsOfItsRange) {
  const year_month_day dates[] = {
      {year{1700}, January, day{1}},    {year{1752}, January, day{1}},
      {year{1752}, September, day{13}}, {year{1752}, September, day{14}},
      {year{1753}, January, day{1}},    {year{1980}, June, day{21}},
      {year{2100}, February, day{28}},  {year{9999}, December, day{31}},
      {year{10000}, January, day{1}},   {year{30000}, June, day{1}},
  };
  const HWND picker = ControlOf(*form, Form1Element::UserBirthDatePicker);
  for (const year_month_day& date : dates) {
    // Puts back a date the picker is known to take. If it refuses the next one it keeps this date,
    // and the comparison below then tells a refusal from an acceptance.
    PickerOf(*form, Form1Element::UserBirthDatePicker).SetDate(year_month_day{year{1980}, June, day{21}});
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    const bool pickerTookIt = PickerOf(*form, Form1Element::UserBirthDatePicker).Date() == date;
    EXPECT_EQ(TDateTimePicker::Accepts(date), pickerTookIt) << BirthDateText(date);
  }
  // Checked apart from the picker: the year is in range, but the day does not exist.
  EXPECT_FALSE(TDateTimePicker::Accepts(year_month_day{year{1982}, February, day{31}}));
}

TEST_F(Form1Inputs, SetDateRefusesADateThePickerCannotShowAndKeepsItsDate) {
  const year_month_day before{year{1982}, August, day{31}};
  // The refused date must leave this starting date in place, so the test first makes sure of it.
  ASSERT_EQ(PickerOf(*form, Form1Element::PartnerBirthDatePicker).Date(), before);
  EXPECT_THROW(PickerOf(*form, Form1Element::PartnerBirthDatePicker).SetDate(year_month_day{year{1700}, January, day{1}}),
               std::out_of_range);
  EXPECT_EQ(PickerOf(*form, Form1Element::PartnerBirthDatePicker).Date(), before);
}

}  // namespace
