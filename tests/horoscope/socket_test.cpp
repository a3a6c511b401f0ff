// The socket layer's own promises: the order in which a connect tries the
// addresses, the two bounded name lookups, sockets that no program started
// from this one inherits, urgent data read inline, and waits that end at
// their deadline whatever the system's waits report.
#include "socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include "host_lookup.h"
#include "loopback_listener.h"
#include "scripted_lookups.h"
#include "socket_platform.h"

namespace {

using namespace std::chrono_literals;

struct OrderCase;
void PrintTo(const OrderCase& c, std::ostream* os);

struct OrderCase {
  const char* name;
  std::vector<std::string> given;
  std::vector<std::string> tried;
  // Added after this many attempts have started, as a late answer is.
  std::size_t lateAfter = 0;
  std::vector<std::string> late = {};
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
    // The AAAA answer after the A answer: its addresses go next, and the
    // families alternate from there.
    {"LateIpv6JoinsNext", {"192.0.2.1", "192.0.2.2", "192.0.2.3"},
     {"192.0.2.1", "2001:db8::1", "192.0.2.2", "2001:db8::2", "192.0.2.3"}, 1, {"2001:db8::1", "2001:db8::2"}},
    {"LateIpv4AfterAllIpv6Tried", {"2001:db8::1"}, {"2001:db8::1", "192.0.2.1", "192.0.2.2"}, 1,
     {"192.0.2.1", "192.0.2.2"}},
    {"LateToAnEmptyStart", {}, {"192.0.2.1", "2001:db8::1"}, 0, {"192.0.2.1", "2001:db8::1"}},
};

class AddressOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(AddressOrder, FamiliesAlternateFirstFamilyFirst) {
  const OrderCase& c = GetParam();
  AttemptOrder order;
  order.Add(c.given);
  std::vector<std::string> tried;
  if (c.lateAfter == 0) order.Add(c.late);
  while (std::optional<std::string> next = order.Next()) {
    tried.push_back(*next);
    if (tried.size() == c.lateAfter) order.Add(c.late);
  }
  EXPECT_EQ(tried, c.tried);
  EXPECT_TRUE(order.Empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressOrder, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

const std::vector<std::string> kV6 = {"2001:db8::1"};
const std::vector<std::string> kV4 = {"192.0.2.1"};

TEST(TwoLookups, AnAAAAAnswerWithinTheResolutionDelayGoesFirst) {
  ScriptedLookups lookups;
  lookups.Answer(AddressFamily::kIpv4, kV4);
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 10s);
  lookup.WaitForArrival(start + 5s);  // the A answer is in
  lookups.Answer(AddressFamily::kIpv6, kV6);
  ASSERT_TRUE(lookup.WaitForFirstAddresses(20s));
  EXPECT_LT(Since(start), 5s);  // ended by the AAAA answer, not the delay
  EXPECT_EQ(lookup.TakeArrived(), (std::vector<std::string>{"2001:db8::1", "192.0.2.1"}));
  EXPECT_FALSE(lookup.MayGrow());
}

TEST(TwoLookups, AnAAnswerAloneWaitsTheResolutionDelayThenStarts) {
  ScriptedLookups lookups;  // the AAAA question is never answered
  lookups.Answer(AddressFamily::kIpv4, kV4);
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 10s);
  ASSERT_TRUE(lookup.WaitForFirstAddresses(300ms));
  EXPECT_GE(Since(start), 300ms);
  EXPECT_LT(Since(start), 5s);  // not the lookup's bound
  EXPECT_EQ(lookup.TakeArrived(), kV4);
  EXPECT_TRUE(lookup.MayGrow());  // the AAAA answer may still come
}

TEST(TwoLookups, AnAAAAAnswerStartsAtOnceAndTheALaterJoins) {
  ScriptedLookups lookups;
  lookups.Answer(AddressFamily::kIpv6, kV6);
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 10s);
  ASSERT_TRUE(lookup.WaitForFirstAddresses(5s));
  EXPECT_LT(Since(start), 5s);  // not the resolution delay given
  EXPECT_EQ(lookup.TakeArrived(), kV6);
  EXPECT_TRUE(lookup.MayGrow());
  lookups.Answer(AddressFamily::kIpv4, kV4);
  lookup.WaitForArrival(start + 10s);
  EXPECT_EQ(lookup.TakeArrived(), kV4);
  EXPECT_FALSE(lookup.MayGrow());
}

struct NegativeCase;
void PrintTo(const NegativeCase& c, std::ostream* os);

// Answers of no address (a name that does not exist, or no record of the
// family): which ones fail at once, and which still connect.
struct NegativeCase {
  const char* name;
  std::vector<std::string> ipv6, ipv4;
  bool connects;
};

const NegativeCase kNegatives[] = {
    {"BothEmpty", {}, {}, false},
    {"OnlyAAAA", kV6, {}, true},
    {"OnlyA", {}, kV4, true},
};

class TwoLookupsAnswered : public testing::TestWithParam<NegativeCase> {};

TEST_P(TwoLookupsAnswered, EndsAsSoonAsBothHaveAnswered) {
  const NegativeCase& c = GetParam();
  ScriptedLookups lookups;
  lookups.Answer(AddressFamily::kIpv6, c.ipv6);
  lookups.Answer(AddressFamily::kIpv4, c.ipv4);
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 10s);
  // A resolution delay far longer than the test's bound: an A answer
  // alone must not wait for it once the AAAA answer has said "none".
  EXPECT_EQ(lookup.WaitForFirstAddresses(20s), c.connects);
  EXPECT_LT(Since(start), 5s);
  std::vector<std::string> all = c.ipv6;
  all.insert(all.end(), c.ipv4.begin(), c.ipv4.end());
  EXPECT_EQ(lookup.TakeArrived(), all);
  // With the AAAA answer in, connecting may start before the A answer has
  // come; once it has, nothing more can.
  lookup.WaitForArrival(start + 5s);
  EXPECT_FALSE(lookup.MayGrow());
}

INSTANTIATE_TEST_SUITE_P(Answers, TwoLookupsAnswered, testing::ValuesIn(kNegatives),
                         [](const testing::TestParamInfo<NegativeCase>& info) { return info.param.name; });

TEST(TwoLookups, LookupsThatHangAreLeftAtTheDeadline) {
  ScriptedLookups lookups;  // neither is answered before the test ends
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 300ms);
  EXPECT_FALSE(lookup.WaitForFirstAddresses(50ms));
  EXPECT_GE(Since(start), 300ms);
  EXPECT_LT(Since(start), 5s);
  EXPECT_FALSE(lookup.MayGrow());
}

TEST(TwoLookups, AnAnswerAfterTheDeadlineIsThrownAway) {
  ScriptedLookups lookups;
  lookups.Answer(AddressFamily::kIpv6, {});
  auto start = std::chrono::steady_clock::now();
  HostLookup lookup("horoscope.test", lookups.Lookup(), start + 200ms);
  EXPECT_FALSE(lookup.WaitForFirstAddresses(50ms));
  lookups.Answer(AddressFamily::kIpv4, kV4);
  lookup.WaitForArrival(start + 5s);  // returns at once: the deadline has passed
  EXPECT_LT(Since(start), 5s);
  EXPECT_TRUE(lookup.TakeArrived().empty());
}

TEST(TwoLookups, NumericAddressNeedsNoLookup) {
  for (const char* numeric : {"127.0.0.1", "::1"}) {
    auto asked = std::make_shared<std::atomic<int>>(0);
    HostLookup lookup(numeric,
                      [asked](const std::string&, AddressFamily) {
                        ++*asked;
                        return std::vector<std::string>{"192.0.2.9"};
                      },
                      std::chrono::steady_clock::now() + 5s);
    ASSERT_TRUE(lookup.WaitForFirstAddresses(5s));
    EXPECT_EQ(lookup.TakeArrived(), std::vector<std::string>{numeric});
    EXPECT_EQ(*asked, 0);
  }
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

// Both ends of a connection over loopback.
struct LoopbackConnection {
  LoopbackListener listener;
  TcpSocket connected, accepted;

  // False when either end did not come.
  bool Open() {
    if (!listener.Listen(0)) return false;
    connected = ConnectWithin("127.0.0.1", listener.Port(), 5s);
    accepted = listener.Accept(std::chrono::steady_clock::now() + 5s);
    return connected.IsOpen() && accepted.IsOpen();
  }
};

TEST(SocketInheritance, NoSocketIsInherited) {
  LoopbackConnection connection;
  ASSERT_TRUE(connection.Open());
  EXPECT_FALSE(Inheritable(connection.listener.Handle()));
  EXPECT_FALSE(Inheritable(connection.connected.Handle()));
  EXPECT_FALSE(Inheritable(connection.accepted.Handle()));
}

// Urgent (out-of-band) data comes inline, in its place among the other
// bytes: none is held apart where an ordinary read never takes it.
TEST(SocketUrgentData, ComesInlineWithTheOtherBytes) {
  LoopbackConnection connection;
  ASSERT_TRUE(connection.Open());
  const socket_platform::NativeSocket server = socket_platform::Native(connection.accepted.Handle());
  ASSERT_EQ(::send(server, "ab", 2, 0), 2);
  ASSERT_EQ(::send(server, "!", 1, MSG_OOB), 1);
  ASSERT_EQ(::send(server, "cd", 2, 0), 2);
  std::string received;
  char buffer[16];
  const SteadyTime deadline = std::chrono::steady_clock::now() + 5s;
  while (received.size() < 5) {
    std::size_t got = 0;
    if (connection.connected.Receive(buffer, got, deadline) != TcpSocket::ReceiveResult::kData) break;
    received.append(buffer, got);
  }
  EXPECT_EQ(received, "ab!cd");
}

struct StuckWaitCase;
void PrintTo(const StuckWaitCase& c, std::ostream* os);

// A system whose wait for a socket ends at once, every time, with
// waitSays, while the call itself would still block: as real Windows does
// for a socket with urgent data unread (select puts it in the exception
// set; recv says it would block). Such a loop must end at its deadline.
struct StuckWaitCase {
  const char* name;
  socket_platform::Direction direction;
  socket_platform::Readiness waitSays;
};

const StuckWaitCase kStuckWaits[] = {
    {"ReceiveWhileTheWaitSaysFailed", socket_platform::Direction::kRead, socket_platform::Readiness::kFailed},
    {"ReceiveWhileTheWaitSaysReady", socket_platform::Direction::kRead, socket_platform::Readiness::kReady},
    {"SendWhileTheWaitSaysReady", socket_platform::Direction::kWrite, socket_platform::Readiness::kReady},
};

// The stuck system's calls. A loop still running long after its deadline
// is let out with a failure of the wait, so that it fails the test rather
// than hanging it.
struct StuckSystem {
  static constexpr auto kLetOutAfter = 5s;
  static inline socket_platform::Readiness waitSays;
  static inline SteadyTime letOutAt;
  static std::ptrdiff_t WouldBlock(std::intptr_t, std::span<char>) { return -1; }
  static std::ptrdiff_t SendWouldBlock(std::intptr_t, std::string_view) { return -1; }
  static socket_platform::LastError TryAgain() { return socket_platform::LastError::kTryAgain; }
  static socket_platform::Readiness Wait(std::intptr_t, socket_platform::Direction, SteadyTime) {
    return std::chrono::steady_clock::now() < letOutAt ? waitSays : socket_platform::Readiness::kError;
  }
  static constexpr socket_platform::TransferCalls kCalls = {WouldBlock, SendWouldBlock, Wait, TryAgain};
};

class StuckWait : public testing::TestWithParam<StuckWaitCase> {};

TEST_P(StuckWait, EndsAtTheDeadline) {
  const StuckWaitCase& c = GetParam();
  ASSERT_TRUE(socket_platform::Started());
  // A real socket, never connected, that the stuck system's calls ignore:
  // only so that closing it closes nothing else.
  TcpSocket socket(socket_platform::OpenStreamSocket(AF_INET));
  ASSERT_TRUE(socket.IsOpen());
  StuckSystem::waitSays = c.waitSays;
  const auto start = std::chrono::steady_clock::now();
  StuckSystem::letOutAt = start + StuckSystem::kLetOutAfter;
  const SteadyTime deadline = start + 100ms;
  if (c.direction == socket_platform::Direction::kRead) {
    char buffer[16];
    std::size_t got = 0;
    EXPECT_EQ(socket.Receive(buffer, got, deadline, StuckSystem::kCalls), TcpSocket::ReceiveResult::kTimedOut);
    EXPECT_EQ(got, 0u);
  } else {
    EXPECT_FALSE(socket.SendAll("GET", deadline, StuckSystem::kCalls));
  }
  EXPECT_LT(Since(start), StuckSystem::kLetOutAfter);  // ended at its deadline, not let out
}

INSTANTIATE_TEST_SUITE_P(Systems, StuckWait, testing::ValuesIn(kStuckWaits),
                         [](const testing::TestParamInfo<StuckWaitCase>& info) { return info.param.name; });

#ifdef _WIN32
// Windows 7 before SP1, as its WSASocketW behaves: WSAEINVAL for
// WSA_FLAG_NO_HANDLE_INHERIT, which it does not know; or another failure.
struct OlderWindows {
  static inline int calls = 0;
  static inline int failure = WSAEINVAL;
  static SOCKET WSAAPI Make(int family, int type, int protocol, LPWSAPROTOCOL_INFOW info, GROUP group,
                            DWORD flags) {
    ++calls;
    if (flags & WSA_FLAG_NO_HANDLE_INHERIT) {
      WSASetLastError(failure);
      return INVALID_SOCKET;
    }
    return WSASocketW(family, type, protocol, info, group, flags);
  }
};

TEST(SocketInheritance, WithoutTheNoInheritFlagTheSocketIsStillNotInherited) {
  ASSERT_TRUE(socket_platform::Started());
  // Made without the flag, a socket is inheritable: what the fallback must undo.
  SOCKET plain = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  ASSERT_NE(plain, INVALID_SOCKET);
  EXPECT_TRUE(Inheritable(static_cast<std::intptr_t>(plain)));
  closesocket(plain);

  OlderWindows::calls = 0;
  OlderWindows::failure = WSAEINVAL;
  SOCKET s = socket_platform::OpenNotInherited(AF_INET, OlderWindows::Make);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(OlderWindows::calls, 2);
  EXPECT_FALSE(Inheritable(static_cast<std::intptr_t>(s)));
  closesocket(s);
}

TEST(SocketInheritance, AnotherFailureIsNotTriedAgain) {
  OlderWindows::calls = 0;
  OlderWindows::failure = WSAEAFNOSUPPORT;
  EXPECT_EQ(socket_platform::OpenNotInherited(AF_INET, OlderWindows::Make), INVALID_SOCKET);
  EXPECT_EQ(OlderWindows::calls, 1);
}
#endif

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const NegativeCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const StuckWaitCase& c, std::ostream* os) { *os << c.name; }

}  // namespace
