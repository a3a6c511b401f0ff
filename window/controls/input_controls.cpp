/*
 * Wraps two system controls, a text field and a date picker, behind calls that send window
 * messages to a stored handle. Create makes the child window, throws if that fails, and only then
 * sends the font and the first settings, since these need the handle. Text is converted between
 * UTF-16 and Windows-1251 on each read and write, and dates pass through SYSTEMTIME.
 */
#include "controls/input_controls.h"

#include <commctrl.h>

#include <stdexcept>

#include "drawing/text_1251.h"

using namespace std::chrono;

void TEdit::Create(HWND parent, int id, const RECT& bounds, HFONT font) {
  handle_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, bounds.left,
                            bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                            nullptr);
  if (!handle_) throw std::runtime_error("A name field of the window could not be created");
  SetFont(font);
  SendMessageW(handle_, EM_LIMITTEXT, kMaxTypedLength, 0);
}

void TEdit::SetFont(HFONT font) const {
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

std::string TEdit::Text() const {
  const int length = GetWindowTextLengthW(handle_);
  // One extra character leaves room for the terminating null; the resize below then drops it,
  // along with any surplus, as the reported length can exceed the text copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(handle_, text.data(), length + 1);
  text.resize(static_cast<size_t>(got));
  return Text1251From(text);
}

void TEdit::SetText(const std::string& text) {
  SetWindowTextW(handle_, WideFrom1251(text).c_str());
}

namespace {

SYSTEMTIME SystemTimeOf(BirthDate date) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
  time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
  time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
  // Both sides count weekdays from Sunday as 0, so no shift is needed. The conversion to sys_days
  // needs a valid date, which SetDate checks first.
  time.wDayOfWeek = static_cast<WORD>(weekday(sys_days(date)).c_encoding());
  return time;
}

}  // namespace

void TDateTimePicker::Create(HWND parent, int id, const RECT& bounds, HFONT font,
                             BirthDate initial) {
  handle_ = CreateWindowExW(0, DATETIMEPICK_CLASSW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT,
                            bounds.left, bounds.top, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                            nullptr);
  if (!handle_) throw std::runtime_error("A date picker of the window could not be created");
  SetFont(font);
  SetDate(initial);
}

void TDateTimePicker::SetFont(HFONT font) const {
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SendMessageW(handle_, DTM_SETMCFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

BirthDate TDateTimePicker::Date() const {
  SYSTEMTIME time{};
  // Any answer but GDT_VALID gives a value-initialised BirthDate.
  if (SendMessageW(handle_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) {
    return BirthDate{};
  }
  return BirthDate{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
}

void TDateTimePicker::SetDate(BirthDate date) {
  // Checked before anything is sent, so a refused date leaves the picker as it was. Create passes
  // its initial date through here and can throw the same way.
  if (!Accepts(date)) {
    throw std::out_of_range("'" + BirthDateText(date) + "' is outside the date picker's range");
  }
  SYSTEMTIME time = SystemTimeOf(date);
  SendMessageW(handle_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

bool TDateTimePicker::Accepts(BirthDate date) {
  constexpr BirthDate first{year{1752}, September, day{14}};
  constexpr BirthDate last{year{9999}, December, day{31}};
  // The comparison goes by year, month and day without regard to the calendar, so 30.02.2000 lies
  // between the ends and only ok() refuses it. Both ends are accepted: 14.09.1752 passes,
  // 13.09.1752 does not.
  return date.ok() && date >= first && date <= last;
}
