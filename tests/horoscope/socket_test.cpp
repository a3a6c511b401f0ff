// The socket layer's own promises: the order in which a connect tries the
// addresses, the bound on a name lookup, and sockets that no program
// started from this one inherits.
#include "socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include "host_lookup.h"

namespace {

using namespace std::chrono_literals;

struct OrderCase;
void PrintTo(const OrderCase& c, std::ostream* os);

struct OrderCase {
  const char* name;
  std::vector<std::string> given;
  std::vector<std::string> tried;
};

const OrderCase kOrders[] = {
    {"None", {}, {}},
    {"OneAddress", {"192.0.2.1"}, {"192.0.2.1"}},
    {"Ipv6First", {"2001:db8::1", "2001:db8::2", "192.0.2.1", "192.0.2.2"},
     {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"}},
    {"Ipv4First", {"192.0.2.1", "2001:db8::1", "2001:db8::2", "2001:db8::3"},
     {"192.0.2.1", "2001:db8::1", "2001:db8::2", "2001:db8::3"}},
    {"OneFamily", {"192.0.2.3", "192.0.2.1", "192.0.2.2"}, {"192.0.2.3", "192.0.2.1", "192.0.2.2"}},
    {"MixedAsGiven", {"::1", "::2", "127.0.0.1", "::3", "127.0.0.2"}, {"::1", "127.0.0.1", "::2", "127.0.0.2", "::3"}},
};

class AddressOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(AddressOrder, FamiliesAlternateFirstFamilyFirst) {
  EXPECT_EQ(AlternatingFamilies(GetParam().given), GetParam().tried);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressOrder, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST(BoundedLookup, AnswerBeforeTheDeadlineIsTaken) {
  auto addresses = LookUpBefore([] { return std::vector<std::string>{"::1", "127.0.0.1"}; },
                                std::chrono::steady_clock::now() + 10s);
  EXPECT_EQ(addresses, (std::vector<std::string>{"::1", "127.0.0.1"}));
}

TEST(BoundedLookup, LookupThatHangsIsLeftAtTheDeadline) {
  // The lookup hangs until the test lets it go, after the wait is over;
  // it holds its own share of the gate, so it may end after the test.
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  auto start = std::chrono::steady_clock::now();
  auto addresses = LookUpBefore(
      [opened] {
        opened.wait();
        return std::vector<std::string>{"127.0.0.1"};
      },
      start + 300ms);
  auto took = std::chrono::steady_clock::now() - start;
  gate->set_value();
  EXPECT_TRUE(addresses.empty());
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s);
}

// Whether a program started from this one would get the socket.
bool Inheritable(std::intptr_t handle) {
#ifdef _WIN32
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags));
  return (flags & HANDLE_FLAG_INHERIT) != 0;
#else
  int flags = fcntl(static_cast<int>(handle), F_GETFD);
  EXPECT_GE(flags, 0);
  return (flags & FD_CLOEXEC) == 0;
#endif
}

TEST(SocketInheritance, NoSocketIsInherited) {
  TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  TcpSocket connected = TcpSocket::Connect("127.0.0.1", listener.Port(), 5s);
  ASSERT_TRUE(connected.IsOpen());
  TcpSocket accepted = listener.Accept(std::chrono::steady_clock::now() + 5s);
  ASSERT_TRUE(accepted.IsOpen());
  EXPECT_FALSE(Inheritable(listener.Handle()));
  EXPECT_FALSE(Inheritable(connected.Handle()));
  EXPECT_FALSE(Inheritable(accepted.Handle()));
}

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

}  // namespace
