// The user closes the program while a forecast downloads: the window is
// held by the download, so the close box, Alt+F4 or a WM_CLOSE wait in its
// queue until the download ends, which it does by failing or with the page,
// late. Each of them ends the program as a close does: the inputs are
// stored, no box is shown, and the process ends within the fetch's bound
// and a second. The program runs in a process of its own and fetches from
// the test's server, which holds the request until the close has been sent.

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "accessibility_client.h"
#include "fetch_limits.h"
#include "main_window/form1_layout.h"
#include "program_process.h"
#include "scripted_server.h"
#include "drawing/dpi_scale.h"

namespace {

// The taskbar entry's Close posts the system menu's Close to the
// application's window, which passes it on to the main window.
enum class CloseBy { kCloseBox, kAltF4, kPostedClose, kTaskbarClose };
enum class Download { kFails, kSucceedsLate };

struct CloseCase {
  const char* name;
  CloseBy close;
  Download download;
};

const CloseCase kCases[] = {
    {"CloseBoxDuringFailingFetch", CloseBy::kCloseBox, Download::kFails},
    {"AltF4DuringFailingFetch", CloseBy::kAltF4, Download::kFails},
    {"PostedCloseDuringFailingFetch", CloseBy::kPostedClose, Download::kFails},
    {"TaskbarCloseDuringFailingFetch", CloseBy::kTaskbarClose, Download::kFails},
    {"CloseBoxDuringLateFetch", CloseBy::kCloseBox, Download::kSucceedsLate},
    {"AltF4DuringLateFetch", CloseBy::kAltF4, Download::kSucceedsLate},
    {"PostedCloseDuringLateFetch", CloseBy::kPostedClose, Download::kSucceedsLate},
    {"TaskbarCloseDuringLateFetch", CloseBy::kTaskbarClose, Download::kSucceedsLate},
};

const wchar_t kUserName[] = L"Иван";
const wchar_t kPartnerName[] = L"Мария";

POINT CentreOf(const RECT& box) { return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

// Where the window says its close box is, asked while it still answers.
bool FindCloseBox(HWND window, POINT& found) {
  RECT frame;
  GetWindowRect(window, &frame);
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  for (int y = frame.top; y < client.top; ++y) {
    for (int x = frame.right - 1; x > (frame.left + frame.right) / 2; --x) {
      DWORD_PTR hit = 0;
      if (!SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_BLOCK, kProgramPatience, &hit)) {
        return false;
      }
      if (hit == HTCLOSE) {
        found = POINT{x - 3, y + 3};  // a little inside the box's corner
        return true;
      }
    }
  }
  return false;
}

// A press and a release of the left button where the pointer is put.
void ClickAtScreen(POINT point) {
  SetCursorPos(point.x, point.y);
  INPUT buttons[2] = {};
  buttons[0].type = buttons[1].type = INPUT_MOUSE;
  buttons[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  buttons[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, buttons, sizeof(INPUT));
}

INPUT Key(WORD virtualKey, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

void PressAltF4() {
  INPUT keys[] = {Key(VK_MENU, false), Key(VK_F4, false), Key(VK_F4, true), Key(VK_MENU, true)};
  SendInput(static_cast<UINT>(std::size(keys)), keys, sizeof(INPUT));
}

std::wstring Remembered(const wchar_t* valueName) {
  wchar_t value[256] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kRememberedInputsKey, valueName, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return L"(none)";
  }
  return value;
}

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseDuringFetch : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringFetch, EndsTheProgramWithTheInputsStoredAndNoBox) {
  const CloseCase& c = GetParam();
  const auto gate = std::make_shared<ScriptGate>();
  // Silent until the close has been sent; then the connection closes with
  // no answer, or the page comes.
  ConnectionScript script{ExpectRequest(), WaitForGate(gate)};
  if (c.download == Download::kSucceedsLate) {
    script.push_back(Send(OkAnswer("<html><body><p>Звёзды благосклонны.</p></body></html>")));
  }
  script.push_back(Close());
  ScriptedServer server(ScriptedServer::EveryConnection{}, script);

  ProgramProcess program(server.Address());
  ASSERT_TRUE(program.Started()) << "the program did not start";
  HWND window = nullptr;
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return (window = VisibleWindowOf(program.Id(), L"TForm1")); }))
      << "the program's window never showed";
  // The name fields in tab order: the user's first.
  const HWND userName = FindWindowExW(window, nullptr, L"Edit", nullptr);
  const HWND partnerName = FindWindowExW(window, userName, L"Edit", nullptr);
  ASSERT_TRUE(userName && partnerName);
  SendMessageW(userName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kUserName));
  SendMessageW(partnerName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPartnerName));
  POINT closeBox{};
  ASSERT_TRUE(FindCloseBox(window, closeBox)) << "the window has no close box";
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return GetForegroundWindow() == window; }))
      << "the program's window is not in the foreground";

  RECT button = ScaledBox(Form1Layout::kForecastButton, ScreenDpi());
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&button), 2);
  const ULONGLONG clicked = GetTickCount64();
  ClickAtScreen(CentreOf(button));
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return !server.Requests().empty(); }))
      << "the forecast's download never started";

  // The window is held by the download now: the close waits in its queue.
  switch (c.close) {
    case CloseBy::kCloseBox:
      ClickAtScreen(closeBox);
      break;
    case CloseBy::kAltF4:
      PressAltF4();
      break;
    case CloseBy::kPostedClose:
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    case CloseBy::kTaskbarClose:
      PostMessageW(GetWindow(window, GW_OWNER), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  gate->Open();

  std::wstring boxText;
  const bool ended = WaitFor(program.Process(), [&] {
    if (const HWND box = VisibleWindowOf(program.Id(), L"#32770")) {
      wchar_t text[512] = {};
      GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(std::size(text)));
      if (boxText.empty()) boxText = text[0] ? text : L"(a box)";
      PostMessageW(box, WM_COMMAND, IDOK, 0);  // as the user would, so that the program can go on
    }
    return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0;
  });
  const ULONGLONG took = GetTickCount64() - clicked;
  EXPECT_TRUE(boxText.empty()) << "a box showed: " << Narrow(boxText);
  ASSERT_TRUE(ended) << "the program was still running " << took << " ms after the click";
  const auto bound = kDefaultFetchLimits.totalTimeout + std::chrono::seconds(1);
  EXPECT_LE(took, static_cast<ULONGLONG>(bound.count())) << "the program ended " << took << " ms after the click";
  EXPECT_EQ(Remembered(L"Имя1"), kUserName);
  EXPECT_EQ(Remembered(L"Имя2"), kPartnerName);
  EXPECT_EQ(Remembered(L"Дата1"), L"21.06.1980");
  EXPECT_EQ(Remembered(L"Дата2"), L"31.08.1982");
}

INSTANTIATE_TEST_SUITE_P(Table, CloseDuringFetch, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
