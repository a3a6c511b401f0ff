// orvessa.exe read by a screen reader in another process: the test starts
// the program and reads its window through Active Accessibility, across the
// process boundary as a screen reader does, finds every element with its
// name and role, presses the forecast button through its default action,
// hears the forecast's events, and holds the objects past the program's end.

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "accessibility_client.h"
#include "main_window/form1_layout.h"
#include "drawing/dpi_scale.h"

namespace {

namespace layout = Form1Layout;

constexpr DWORD kPatience = 20000;  // no machine needs this long
// EVENT_OBJECT_LIVEREGIONCHANGED, of Windows 8, newer than the headers give here.
constexpr DWORD kLiveRegionChanged = 0x8019;

std::wstring ProgramPath() {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path = own;
  path.erase(path.find_last_of(L"\\/") + 1);
  for (const char c : std::string(ORVESSA_EXE_FROM_TESTS)) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

struct Found {
  DWORD process;
  const wchar_t* className;
  HWND window;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (process == found.process && lstrcmpW(className, found.className) == 0 && IsWindowVisible(window)) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

HWND VisibleWindowOf(DWORD process, const wchar_t* className) {
  Found found{process, className, nullptr};
  EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// Waits, handling this thread's messages, until the condition holds.
bool WaitFor(HANDLE process, const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + kPatience;
  while (!condition()) {
    if (GetTickCount64() >= deadline) return false;
    MsgWaitForMultipleObjects(1, &process, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

class TheProgram {
 public:
  TheProgram() {
    // A first start: nothing remembered, both names empty.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltamir\\ZLuna");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + ProgramPath() + L"\"";
    started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &info_) != FALSE;
  }
  ~TheProgram() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltamir\\ZLuna");
  }
  bool Started() const { return started_; }
  HANDLE Process() const { return info_.hProcess; }
  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return static_cast<UINT>(dpi);
}

TEST(Form1FromAnotherProcess, AScreenReaderFindsEveryElementPressesTheButtonAndOutlivesTheProgram) {
  ComForTest com;
  TheProgram program;
  ASSERT_TRUE(program.Started()) << Narrow(ProgramPath()) << " did not start";
  HWND window = nullptr;
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return (window = VisibleWindowOf(program.Id(), L"TForm1")); }))
      << "the program's window never showed";

  const ComPtr<IAccessible> root = ClientObjectOf(window);
  ASSERT_TRUE(root) << "no accessible object from the other process";
  const std::vector<SeenElement> seen = ChildrenOf(root);
  struct Expected {
    const wchar_t* name;  // null: the horoscope text, long and checked where it is made
    long role;
  };
  const Expected expected[] = {
      {L"Zelvina", ROLE_SYSTEM_STATICTEXT},
      {L"астрологическое предсказание любви и определение совместимость по имени!", ROLE_SYSTEM_STATICTEXT},
      {L"версия: 1.6.0 Build 42 от 18.08.2009", ROLE_SYSTEM_STATICTEXT},
      {L"Ваше имя и дата рождения:", ROLE_SYSTEM_STATICTEXT},
      {L"Ваше имя", ROLE_SYSTEM_TEXT},
      {L"Ваша дата рождения", ROLE_SYSTEM_CLIENT},
      {L"Ваша избранница/избранник:", ROLE_SYSTEM_STATICTEXT},
      {L"Имя избранницы/избранника", ROLE_SYSTEM_TEXT},
      {L"Дата рождения избранницы/избранника", ROLE_SYSTEM_CLIENT},
      {L"Прогноз!", ROLE_SYSTEM_PUSHBUTTON},
      {nullptr, ROLE_SYSTEM_STATICTEXT},
      {L"", ROLE_SYSTEM_STATICTEXT},
      {L"", ROLE_SYSTEM_STATICTEXT},
      {L"www.orvessa.ru", ROLE_SYSTEM_LINK},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE("child " + std::to_string(i + 1));
    if (expected[i].name) {
      EXPECT_EQ(seen[i].name, expected[i].name);
    } else {
      EXPECT_EQ(seen[i].name.rfind(L"Для получения астрологического прогноза", 0), 0u) << Narrow(seen[i].name);
    }
    EXPECT_EQ(seen[i].role, expected[i].role);
  }
  // The button where it is painted, at the screen's DPI.
  const UINT dpi = ScreenDpi();
  RECT ring = ScaledBox(layout::kForecastButtonRing, dpi);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&ring), 2);
  EXPECT_TRUE(EqualRect(&seen[9].location, &ring)) << "at " << dpi << " dpi";
  EXPECT_EQ(seen[9].defaultAction, L"Нажать");

  // Pressed with both names empty: the program asks for them in its box,
  // as after a click, and the call has come back before that.
  VARIANT button;
  VariantInit(&button);
  button.vt = VT_I4;
  button.lVal = 10;
  ASSERT_EQ(root->accDoDefaultAction(button), S_OK);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return (box = VisibleWindowOf(program.Id(), L"#32770")); }))
      << "the default action showed no box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor(program.Process(), [&] { return !IsWindow(box); }));

  // With both names typed, the press runs a forecast. Its page comes from
  // the program's own horoscope address on this machine, which may serve it
  // or refuse; either way the listener hears the texts change and, last,
  // the end announced on the horoscope text, whose name is then the one
  // the tree gives.
  HWND nameFields[2] = {};
  ASSERT_EQ(WindowFromAccessibleObject(seen[4].object.Get(), &nameFields[0]), S_OK);
  ASSERT_EQ(WindowFromAccessibleObject(seen[7].object.Get(), &nameFields[1]), S_OK);
  SendMessageW(nameFields[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Иван"));
  SendMessageW(nameFields[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Мария"));
  EXPECT_EQ(ReadElement(seen[4].object, CHILDID_SELF).value, L"Иван");
  {
    EventListener listener;
    ASSERT_EQ(root->accDoDefaultAction(button), S_OK);
    const auto ended = [&] {
      // A box that says the page could not be had is closed as the user would.
      if (const HWND failed = VisibleWindowOf(program.Id(), L"#32770")) PostMessageW(failed, WM_COMMAND, IDOK, 0);
      const std::vector<HeardEvent> heard = listener.ChildEventsOf(window);
      return !heard.empty() && heard.back().event == kLiveRegionChanged;
    };
    ASSERT_TRUE(WaitFor(program.Process(), ended)) << "the end of the forecast was not heard";
    const std::vector<HeardEvent> heard = listener.ChildEventsOf(window);
    EXPECT_EQ(heard.front().event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE));
    EXPECT_EQ(heard.front().childId, 11);
    EXPECT_EQ(heard.back().childId, 11);
    EXPECT_EQ(heard.back().name, ReadElement(root, 11).name);
    const auto heardOf = [&](DWORD event, LONG child) {
      return std::any_of(heard.begin(), heard.end(),
                         [&](const HeardEvent& e) { return e.event == event && e.childId == child; });
    };
    EXPECT_TRUE(heardOf(EVENT_OBJECT_HIDE, 12));
    EXPECT_TRUE(heardOf(EVENT_OBJECT_HIDE, 13));
  }

  // The user closes the program; the reader still holds its objects.
  const ComPtr<IAccessible> nameField = seen[4].object;
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(program.Process(), kPatience), WAIT_OBJECT_0) << "the program did not end";
  long count = 0;
  const HRESULT afterwards = root->get_accChildCount(&count);
  EXPECT_TRUE(FAILED(afterwards)) << std::hex << afterwards;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_TRUE(FAILED(nameField->get_accName(self, &name)));
}

}  // namespace
