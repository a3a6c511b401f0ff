#include "form_test_support.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "runtime/message_loop.h"
#include "drawing/dib_section.h"
#include "drawing/text_1251.h"

namespace {

// The test display has no window manager. Wine's X11 driver then waits two
// seconds for a manager that never comes each time a framed window is
// hidden or destroyed; telling it that windows are not managed removes the
// wait (true on this display anyway). Wine reads it when its X11 driver
// loads; the per-program AppDefaults key is not honoured for it here, so
// it goes in the test prefix's user-wide key. Windows has no such key.
struct UnmanagedWindowsUnderWine {
  UnmanagedWindowsUnderWine() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Wine\\X11 Driver", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      const wchar_t value[] = L"N";
      RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     sizeof value);
      RegCloseKey(key);
    }
  }
} unmanagedWindowsUnderWine;

}  // namespace

namespace {

// Every message this thread takes from its queue, as the test's input
// helpers wait for their own input to arrive: input sent with SendInput
// reaches the queue a little later, the later the busier the machine.
std::vector<MSG> g_taken;
HHOOK g_takenHook = nullptr;

LRESULT CALLBACK NoteTakenMessage(int code, WPARAM removal, LPARAM message) {
  if (code == HC_ACTION && removal == PM_REMOVE) g_taken.push_back(*reinterpret_cast<const MSG*>(message));
  return CallNextHookEx(g_takenHook, code, removal, message);
}

void WatchTakenMessages() {
  if (!g_takenHook) g_takenHook = SetWindowsHookExW(WH_GETMESSAGE, NoteTakenMessage, nullptr, GetCurrentThreadId());
  g_taken.clear();
}

bool Taken(const std::function<bool(const MSG&)>& wanted) {
  for (const MSG& message : g_taken) {
    if (wanted(message)) return true;
  }
  return false;
}

// Long enough for any machine, however busy; a test that waits this long
// has failed.
constexpr DWORD kPatience = 20000;

}  // namespace

void RunUntilIdle(TForm1& form) {
  const std::function<void()> idleWork = [&form] { form.MouseIdle(); };
  while (RunOneTurn(form.Handle(), idleWork) == LoopTurn::Dispatched) {
  }
}

bool RunUntil(TForm1& form, const std::function<bool()>& condition) {
  const ULONGLONG deadline = GetTickCount64() + kPatience;
  RunUntilIdle(form);
  while (!condition()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Wakes at the next message, or after a while to look again; the
  // verdict waits for the condition, never for the time.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                              QS_ALLINPUT);
    RunUntilIdle(form);
  }
  return true;
}

namespace {

// A mouse event at the pointer's current place: a move of nothing, or a button.
void SendMouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

// Whether a window of this thread takes the pointer's input at a screen point.
bool OursAt(POINT screenPoint) {
  const HWND window = WindowFromPoint(screenPoint);
  return window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Sends a mouse event at the pointer's place and waits until the window
// under it, when it is one of ours, has taken it.
void SendMouseAndWait(TForm1& form, DWORD flags, UINT message, UINT clientMessage) {
  POINT at;
  GetCursorPos(&at);
  const bool ours = OursAt(at);
  WatchTakenMessages();
  SendMouse(flags);
  if (!ours) {
    RunUntilIdle(form);
    return;
  }
  const bool arrived = RunUntil(form, [&] {
    return Taken([&](const MSG& m) {
      return (m.message == message || m.message == clientMessage) && m.pt.x == at.x && m.pt.y == at.y;
    });
  });
  EXPECT_TRUE(arrived) << "the mouse event " << message << " never reached the window";
}

}  // namespace

void MovePointerToScreen(TForm1& form, POINT screenPoint) {
  // The exact pixel, then a move event there, as the mouse driver sends it.
  SetCursorPos(screenPoint.x, screenPoint.y);
  SendMouseAndWait(form, MOUSEEVENTF_MOVE, WM_MOUSEMOVE, WM_NCMOUSEMOVE);
}

void MovePointerTo(TForm1& form, POINT clientPoint) {
  POINT screen = clientPoint;
  ClientToScreen(form.Handle(), &screen);
  MovePointerToScreen(form, screen);
}

void ClickAt(TForm1& form, POINT clientPoint) {
  MovePointerTo(form, clientPoint);
  SendMouseAndWait(form, MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN);
  SendMouseAndWait(form, MOUSEEVENTF_LEFTUP, WM_LBUTTONUP, WM_NCLBUTTONUP);
}

void PressKey(TForm1& form, WORD virtualKey, bool shift) {
  std::vector<INPUT> inputs;
  auto key = [&](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift) key(VK_SHIFT, false);
  key(virtualKey, false);
  key(virtualKey, true);
  if (shift) key(VK_SHIFT, true);
  WatchTakenMessages();
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // The last key released is the sign that all of them have arrived.
  const WORD last = shift ? VK_SHIFT : virtualKey;
  const bool arrived = RunUntil(form, [&] {
    return Taken([&](const MSG& m) {
      return (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && m.wParam == last;
    });
  });
  EXPECT_TRUE(arrived) << "the key " << virtualKey << " never reached the window";
}

namespace {

struct Dib {
  HDC dc = nullptr;
  GdiObject<HBITMAP> bitmap;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  int width, height;
  Dib(int w, int h) : width(w), height(h) {
    DibSection section = MakeDibSection(w, h, 32);
    bits = section.bits;
    bitmap = std::move(section.bitmap);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap.Get());
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  std::vector<COLORREF> Pixels() const {
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
    const auto* source = static_cast<const DWORD*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const DWORD p = source[i];  // 0x00RRGGBB
      pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    return pixels;
  }
};

}  // namespace

Rendering Rendering::Of(TForm1& form) {
  Dib dib(form.ClientSize().cx, form.ClientSize().cy);
  SendMessageW(form.Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dib.dc), PRF_CLIENT);
  GdiFlush();
  Rendering rendering;
  rendering.width_ = dib.width;
  rendering.height_ = dib.height;
  rendering.pixels_ = dib.Pixels();
  return rendering;
}

const ScreenElement& ElementOf(const TForm1& form, Form1Element element) { return ElementOf(form.Screen(), element); }

COLORREF RingColour(TForm1& form) {
  const RECT ring = BoundsOf(form, Form1Element::ForecastButton);
  return Rendering::Of(form).At(ring.left + 1, (ring.top + ring.bottom) / 2);
}

int PixelsOfColour(TForm1& form, Form1Element element, COLORREF colour) {
  const Rendering rendering = Rendering::Of(form);
  const RECT area = BoundsOf(form, element);
  int count = 0;
  for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, rendering.Height()); ++y) {
    for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, rendering.Width()); ++x) {
      count += rendering.At(x, y) == colour;
    }
  }
  return count;
}

testing::AssertionResult DrawnInFont(TForm1& form, Form1Element element, const FontStyle& font,
                                     COLORREF colour, UINT flags) {
  const RECT area = BoundsOf(form, element);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const std::wstring text = WideFrom1251(NameOf(form, element));
  // The text alone, on the opposite colour.
  Dib alone(width, height);
  const GdiObject<HFONT> drawnIn = CreateFontFrom(font, form.Dpi());
  RECT box{0, 0, width, height};
  const GdiObject<HBRUSH> ground(CreateSolidBrush(colour ^ 0xFFFFFF));
  FillRect(alone.dc, &box, ground.Get());
  SelectObject(alone.dc, drawnIn.Get());
  SetTextColor(alone.dc, colour);
  SetBkMode(alone.dc, TRANSPARENT);
  DrawTextW(alone.dc, text.c_str(), static_cast<int>(text.size()), &box, flags);
  GdiFlush();
  const std::vector<COLORREF> reference = alone.Pixels();
  const Rendering window = Rendering::Of(form);
  // Where the text alone covers a pixel wholly the window has its colour;
  // where it leaves a pixel untouched the window has some other.
  int covered = 0;
  int missing = 0;
  int extra = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF alonePixel = reference[static_cast<size_t>(y) * width + x];
      const bool inWindow = window.At(area.left + x, area.top + y) == colour;
      if (alonePixel == colour) {
        ++covered;
        missing += !inWindow;
      } else if (alonePixel == (colour ^ 0xFFFFFF)) {
        extra += inWindow;
      }
    }
  }
  if (covered == 0) return testing::AssertionFailure() << "the text covers no pixel wholly";
  if (missing > 0 || extra > 0) {
    return testing::AssertionFailure() << missing << " of " << covered << " pixels of the text missing, "
                                       << extra << " pixels in its colour beside it";
  }
  return testing::AssertionSuccess();
}

Rendering Rendering::OfScreen(TForm1& form) {
  RunUntilIdle(form);
  return OfScreenNow(form);
}

Rendering Rendering::OfScreenNow(TForm1& form) {
  Dib dib(form.ClientSize().cx, form.ClientSize().cy);
  POINT origin{0, 0};
  ClientToScreen(form.Handle(), &origin);
  HDC screen = GetDC(nullptr);
  BitBlt(dib.dc, 0, 0, dib.width, dib.height, screen, origin.x, origin.y, SRCCOPY);
  ReleaseDC(nullptr, screen);
  GdiFlush();
  Rendering rendering;
  rendering.width_ = dib.width;
  rendering.height_ = dib.height;
  rendering.pixels_ = dib.Pixels();
  return rendering;
}

COLORREF Rendering::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside");
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

// The message box catcher.

namespace {

HHOOK g_hook = nullptr;
std::vector<CaughtBox>* g_boxes = nullptr;
HWND g_watched = nullptr;

std::string WindowText1251(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return Text1251From(text);
}

struct BoxParts {
  std::string text;
  int buttons = 0;
  HICON icon = nullptr;
};

BOOL CALLBACK InspectChild(HWND child, LPARAM parts) {
  auto& p = *reinterpret_cast<BoxParts*>(parts);
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  if (lstrcmpiW(className, L"Button") == 0) {
    ++p.buttons;
  } else if (lstrcmpiW(className, L"Static") == 0) {
    if (HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0))) {
      p.icon = icon;
    } else if (GetWindowTextLengthW(child) > 0) {
      p.text = WindowText1251(child);
    }
  }
  return TRUE;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_boxes) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(box, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && !GetPropW(box, L"OrvessaTestSeen")) {
      SetPropW(box, L"OrvessaTestSeen", reinterpret_cast<HANDLE>(1));
      BoxParts parts;
      EnumChildWindows(box, InspectChild, reinterpret_cast<LPARAM>(&parts));
      CaughtBox caught{};
      caught.Text = parts.text;
      caught.Caption = WindowText1251(box);
      caught.Owner = GetWindow(box, GW_OWNER);
      caught.OwnerEnabled = caught.Owner && IsWindowEnabled(caught.Owner);
      caught.HasErrorIcon = parts.icon && parts.icon == LoadIconW(nullptr, IDI_HAND);
      caught.HasInformationIcon = parts.icon && parts.icon == LoadIconW(nullptr, IDI_ASTERISK);
      caught.Buttons = parts.buttons;
      caught.WatchedEnabled = g_watched && IsWindowEnabled(g_watched);
      g_boxes->push_back(caught);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

MessageBoxCatcher::MessageBoxCatcher(HWND watched) {
  g_watched = watched;
  g_boxes = new std::vector<CaughtBox>();
  g_hook = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  delete g_boxes;
  g_boxes = nullptr;
}

const std::vector<CaughtBox>& MessageBoxCatcher::Boxes() const { return *g_boxes; }

std::string FakePages::FetchHoroscopePage(const std::string& pageName) {
  Requested.push_back(pageName);
  const auto page = bodies_.find(pageName);
  return page == bodies_.end() ? std::string() : page->second;
}

namespace {

// What main.cpp makes, in its order.
struct FormAndParts {
  explicit FormAndParts(std::unique_ptr<HoroscopePageSource> source, HWND owner)
      : pages(source ? std::move(source) : std::make_unique<FakePages>()),
        form(GetModuleHandleW(nullptr), owner, *pages, rememberedInputs) {}
  std::unique_ptr<HoroscopePageSource> pages;
  const RememberedInputs rememberedInputs;
  TForm1 form;
};

}  // namespace

std::shared_ptr<TForm1> MakeForm(std::unique_ptr<HoroscopePageSource> pages, HWND owner) {
  auto parts = std::make_shared<FormAndParts>(std::move(pages), owner);
  return std::shared_ptr<TForm1>(parts, &parts->form);
}

std::shared_ptr<TForm1> MakeShownForm(std::unique_ptr<HoroscopePageSource> pages, HWND owner) {
  // Nothing remembered from an earlier program or test: the window starts
  // with its starting inputs, as on a first start.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Veltamir\\ZLuna");
  auto form = MakeForm(std::move(pages), owner);
  form->Show();
  RunUntilIdle(*form);
  return form;
}

std::string SampleSiteAddress() {
  const char* address = std::getenv("ORVESSA_NGINX_ADDRESS");
  return address ? address : "";
}
