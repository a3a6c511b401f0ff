// The program read by a screen reader in another process: the test starts
// the program and reads its window through Active Accessibility, across the
// process boundary as a screen reader does, finds every element with its
// name and role, presses the forecast button through its default action,
// hears the forecast's events, and holds the objects past the program's end.
// The forecast's page comes from a server of the test's own, which serves
// it or refuses the connection.

#include <winsock2.h>
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accessibility_client.h"
#include "main_window/form1_layout.h"
#include "program_process.h"
#include "scripted_server.h"
#include "drawing/dpi_scale.h"

namespace {

namespace layout = Form1Layout;

// EVENT_OBJECT_LIVEREGIONCHANGED, of Windows 8, newer than the headers give here.
constexpr DWORD kLiveRegionChanged = 0x8019;

// A loopback port that the test holds bound without listening: a connect
// to it is refused, and nothing else can listen there while the test runs.
class RefusingPort {
 public:
  RefusingPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (socket_ != INVALID_SOCKET && bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    WSACleanup();
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string Address() const { return port_ ? "http://127.0.0.1:" + std::to_string(port_) : std::string(); }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

// The user's sign's page as the test's server gives it, and its text.
const std::string kServedPage = "<html><body><!--begin--><p>Звёзды благосклонны к этой паре.</p></body></html>";
const std::wstring kServedText = L"Звёзды благосклонны к этой паре.";

enum class Page { kServed, kRefused };

void PrintTo(Page page, std::ostream* out) { *out << (page == Page::kServed ? "served" : "refused"); }

class Form1FromAnotherProcess : public testing::TestWithParam<Page> {};

TEST_P(Form1FromAnotherProcess, AScreenReaderFindsEveryElementPressesTheButtonAndOutlivesTheProgram) {
  const bool served = GetParam() == Page::kServed;
  ScriptedServer server(ScriptedServer::EveryConnection{}, {ExpectRequest(), Send(OkAnswer(kServedPage))});
  RefusingPort refusing;
  const std::string address = served ? server.Address() : refusing.Address();
  ASSERT_FALSE(address.empty()) << "no loopback port to refuse connections on";
  ComForTest com;
  ProgramProcess program(address);
  ASSERT_TRUE(program.Started()) << "the program did not start";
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

  // With both names typed, the press runs a forecast. The listener hears,
  // in the program's order, the waiting text, the results hidden, then the
  // horoscope and the results shown, or the starting text back and the
  // no-connection box, and last the end announced on the horoscope text,
  // whose name is then the one the tree gives.
  HWND nameFields[2] = {};
  ASSERT_EQ(WindowFromAccessibleObject(seen[4].object.Get(), &nameFields[0]), S_OK);
  ASSERT_EQ(WindowFromAccessibleObject(seen[7].object.Get(), &nameFields[1]), S_OK);
  SendMessageW(nameFields[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Иван"));
  SendMessageW(nameFields[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Мария"));
  EXPECT_EQ(ReadElement(seen[4].object, CHILDID_SELF).value, L"Иван");
  {
    EventListener listener;
    ASSERT_EQ(root->accDoDefaultAction(button), S_OK);
    int boxes = 0;
    const auto ended = [&] {
      // A box that says the page could not be had is closed as the user would.
      if (const HWND failed = VisibleWindowOf(program.Id(), L"#32770")) {
        if (failed != box) ++boxes;
        box = failed;
        PostMessageW(failed, WM_COMMAND, IDOK, 0);
      }
      const std::vector<HeardEvent> heard = listener.ChildEventsOf(window);
      return !heard.empty() && heard.back().event == kLiveRegionChanged;
    };
    ASSERT_TRUE(WaitFor(program.Process(), ended)) << "the end of the forecast was not heard";
    using Heard = std::pair<DWORD, LONG>;  // the event and its child
    constexpr DWORD kName = EVENT_OBJECT_NAMECHANGE, kHide = EVENT_OBJECT_HIDE, kShow = EVENT_OBJECT_SHOW;
    const std::vector<Heard> expected =
        served ? std::vector<Heard>{{kName, 11}, {kHide, 12}, {kHide, 13}, {kName, 11}, {kName, 12},
                                    {kName, 13}, {kShow, 12}, {kShow, 13}, {kLiveRegionChanged, 11}}
               : std::vector<Heard>{{kName, 11}, {kHide, 12}, {kHide, 13}, {kName, 11}, {kLiveRegionChanged, 11}};
    const std::vector<HeardEvent> heard = listener.ChildEventsOf(window);
    std::vector<Heard> order;
    for (const HeardEvent& e : heard) order.emplace_back(e.event, e.childId);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(heard.back().name, ReadElement(root, 11).name);
    if (served) {
      EXPECT_EQ(heard.back().name, kServedText);
      EXPECT_EQ(boxes, 0);
    } else {
      EXPECT_EQ(heard.back().name.rfind(L"Для получения астрологического прогноза", 0), 0u)
          << Narrow(heard.back().name);
      EXPECT_EQ(boxes, 1);
    }
  }

  // The user closes the program; the reader still holds its objects.
  const ComPtr<IAccessible> nameField = seen[4].object;
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(program.Process(), kProgramPatience), WAIT_OBJECT_0) << "the program did not end";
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

INSTANTIATE_TEST_SUITE_P(Page, Form1FromAnotherProcess, testing::Values(Page::kServed, Page::kRefused),
                         [](const testing::TestParamInfo<Page>& info) {
                           return std::string(info.param == Page::kServed ? "Served" : "Refused");
                         });

}  // namespace
