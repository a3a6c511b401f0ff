// The name fields and the date pickers: the 12-character limit for typing
// and pasting, Windows-1251 at the controls' edge, and the picker's range.

#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "form_test_support.h"
#include "controls/text_1251.h"

namespace {

using namespace std::chrono;

void Type(HWND edit, const std::wstring& text) {
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

class Form1Inputs : public ::testing::Test {
 protected:
  void SetUp() override { form = MakeShownForm(); }
  std::shared_ptr<TForm1> form;
};

TEST_F(Form1Inputs, TypingStopsAtTwelveCharacters) {
  Type(form->Edit1.Handle(), L"Александра123");
  EXPECT_EQ(form->Edit1.Text(), "Александра12");
  Type(form->Edit2.Handle(), L"abcdefghijklmnop");
  EXPECT_EQ(form->Edit2.Text(), "abcdefghijkl");
}

TEST_F(Form1Inputs, TextPastedIntoAnEmptyFieldIsCutToTwelve) {
  PutOnClipboard(form->Handle(), L"Константинопольский");
  SendMessageW(form->Edit2.Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(form->Edit2.Text(), "Константиноп");
}

TEST_F(Form1Inputs, ALongerLoadedNameStaysWholeAndCanOnlyShrink) {
  const std::string twenty = "Абвгдеёжзийклмнопрст";
  ASSERT_EQ(twenty.size(), 20u);
  form->Edit1.SetText(twenty);
  EXPECT_EQ(form->Edit1.Text(), twenty);
  SendMessageW(form->Edit1.Handle(), EM_SETSEL, 20, 20);
  Type(form->Edit1.Handle(), L"у");
  EXPECT_EQ(form->Edit1.Text(), twenty);
  Type(form->Edit1.Handle(), std::wstring(1, L'\b'));
  EXPECT_EQ(form->Edit1.Text(), twenty.substr(0, 19));
}

TEST_F(Form1Inputs, RealKeystrokesReachTheFocusedField) {
  ASSERT_EQ(GetFocus(), form->Edit1.Handle());
  for (WORD key : {WORD('I'), WORD('V'), WORD('A'), WORD('N')}) PressKey(*form, key, true);
  EXPECT_EQ(form->Edit1.Text(), "IVAN");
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
    form->Edit1.SetText("");
    Type(form->Edit1.Handle(), c.typed);
    EXPECT_EQ(form->Edit1.Text(), c.text1251) << Text1251From(c.typed);
  }
  form->Edit2.SetText("Мария");
  wchar_t shown[32] = {};
  GetWindowTextW(form->Edit2.Handle(), shown, 32);
  EXPECT_STREQ(shown, L"Мария");
}

TEST_F(Form1Inputs, APickerGivesItsDateWithoutTheTimeOfDay) {
  SYSTEMTIME late{};
  late.wYear = 1990;
  late.wMonth = 12;
  late.wDay = 31;
  late.wHour = 23;
  late.wMinute = 59;
  SendMessageW(form->DateTimePicker1.Handle(), DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&late));
  EXPECT_EQ(form->DateTimePicker1.Date(), (year_month_day{year{1990}, December, day{31}}));
}

TEST_F(Form1Inputs, SetDateShowsTheDateInThePicker) {
  form->DateTimePicker2.SetDate(year_month_day{year{1987}, September, day{3}});
  SYSTEMTIME shown{};
  SendMessageW(form->DateTimePicker2.Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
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
  const HWND picker = form->DateTimePicker1.Handle();
  for (const year_month_day& date : dates) {
    form->DateTimePicker1.SetDate(year_month_day{year{1980}, June, day{21}});
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    const bool pickerTookIt = form->DateTimePicker1.Date() == date;
    EXPECT_EQ(TDateTimePicker::Accepts(date), pickerTookIt) << BirthDateText(date);
  }
  EXPECT_FALSE(TDateTimePicker::Accepts(year_month_day{year{1982}, February, day{31}}));
}

TEST_F(Form1Inputs, SetDateRefusesADateThePickerCannotShowAndKeepsItsDate) {
  const year_month_day before{year{1982}, August, day{31}};
  ASSERT_EQ(form->DateTimePicker2.Date(), before);
  EXPECT_THROW(form->DateTimePicker2.SetDate(year_month_day{year{1700}, January, day{1}}),
               std::out_of_range);
  EXPECT_EQ(form->DateTimePicker2.Date(), before);
}

}  // namespace
