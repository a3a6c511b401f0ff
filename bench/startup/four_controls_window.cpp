// The second yardstick of the start-up benchmark: the empty window of
// minimal_window.cpp with the four inputs that orvessa.exe's window cannot
// do without, made and shown as the program makes and shows them: Common
// Controls 6 from the program's own manifest (four_controls_window.rc),
// InitCommonControlsEx, two name fields (EDIT) and two date pickers
// (SysDateTimePick32) at the window's places, with its font and its
// starting dates, then shown unactivated, painted, brought to the front and
// the first name field focused. What the program does beyond this (its
// pictures, painted items, hints, registry, HTTP client) is what the ratio
// against this yardstick measures.
#include <windows.h>
#include <commctrl.h>

#include "yardstick_window.h"

namespace {

// The boxes of the inputs at 96 dpi, as the program's layout places them,
// and their tab order.
constexpr RECT kUserNameField{65, 147, 195, 168};
constexpr RECT kUserBirthDatePicker{65, 178, 195, 199};
constexpr RECT kPartnerNameField{248, 147, 378, 168};
constexpr RECT kPartnerBirthDatePicker{248, 178, 378, 199};

HWND CreateControl(HWND parent, const wchar_t* windowClass, DWORD exStyle, DWORD style, int id,
                   const RECT& box, HFONT font) {
  HWND control = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                 box.left, box.top, box.right - box.left, box.bottom - box.top,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                                 nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return control;
}

HWND CreateNameField(HWND parent, int id, const RECT& box, HFONT font) {
  HWND field = CreateControl(parent, L"EDIT", WS_EX_CLIENTEDGE, ES_AUTOHSCROLL, id, box, font);
  SendMessageW(field, EM_LIMITTEXT, 12, 0);
  return field;
}

void CreateDatePicker(HWND parent, int id, const RECT& box, HFONT font, WORD year, WORD month,
                      WORD day, WORD dayOfWeek) {
  HWND picker = CreateControl(parent, DATETIMEPICK_CLASSW, 0, DTS_SHORTDATEFORMAT, id, box, font);
  SendMessageW(picker, DTM_SETMCFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SYSTEMTIME date{};
  date.wYear = year;
  date.wMonth = month;
  date.wDay = day;
  date.wDayOfWeek = dayOfWeek;
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HWND window = yardstick::CreateCentredWindow(instance, L"Four controls");
  // The program's default font: MS Sans Serif, 11 pixels high at 96 dpi.
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  HWND firstField = CreateNameField(window, 101, kUserNameField, font);
  CreateDatePicker(window, 102, kUserBirthDatePicker, font, 1980, 6, 21, 6);
  CreateNameField(window, 103, kPartnerNameField, font);
  CreateDatePicker(window, 104, kPartnerBirthDatePicker, font, 1982, 8, 31, 2);

  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  SetForegroundWindow(window);
  SetFocus(firstField);
  const int status = yardstick::RunMessageLoop();
  DeleteObject(font);
  return status;
}
