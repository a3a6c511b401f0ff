// The socket core: the race of connects with its time bound, sending and
// receiving, written once over the platform functions of socket_platform.h.
// Every socket is non-blocking and every wait has a deadline, so no call
// can hold the window longer than its bound.
#include <algorithm>
#include <utility>

#include "socket.h"
#include "socket_platform.h"

using namespace socket_platform;

static_assert(TcpSocket::kNoHandle == kNoSocket);

namespace {

// One send or recv moves at most this much: Winsock counts in int.
constexpr std::size_t kMaxBytesPerCall = 1 << 30;

int ClampedLength(std::size_t size) { return static_cast<int>(std::min(size, kMaxBytesPerCall)); }

// More addresses than this are not tried: on Windows, select() watches at
// most 64 sockets, and a host with this many addresses has its server at
// one of the first.
constexpr std::size_t kMaxAddressesTried = 32;

// The numeric address as the system's socket address, for connect.
addrinfo* NumericAddress(const std::string& numericAddress, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(numericAddress.c_str(), service.c_str(), &hints, &found) != 0) return nullptr;
  return found;
}

// While the name lookups still answer, the wait for the connects under way
// ends this often to take the addresses that came meanwhile: one wait
// cannot watch both the sockets and the lookups, and looking costs nothing
// a user would see, for the few seconds at most that a lookup is out.
constexpr std::chrono::milliseconds kArrivalLook{10};

// A connect that has ended: true when it made the connection. The socket's
// own error says how it ended, whatever the wait reported.
bool ConnectSucceeded(std::intptr_t handle) {
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(Native(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
         error == 0;
}

enum class ConnectStart { kConnected, kUnderWay, kFailed };

// Opens a socket of the address's family into handle and starts its connect.
ConnectStart StartConnect(const std::string& numericAddress, std::uint16_t port, std::intptr_t& handle) {
  handle = TcpSocket::kNoHandle;
  addrinfo* found = NumericAddress(numericAddress, port);
  if (found == nullptr) return ConnectStart::kFailed;
  ConnectStart start = ConnectStart::kFailed;
  handle = OpenStreamSocket(found->ai_family);
  if (handle != TcpSocket::kNoHandle) {
    if (::connect(Native(handle), found->ai_addr, static_cast<socklen_t>(found->ai_addrlen)) == 0) {
      start = ConnectStart::kConnected;
    } else if (LastErrorKind() == LastError::kTryAgain) {
      start = ConnectStart::kUnderWay;
    }
  }
  freeaddrinfo(found);
  return start;
}

}  // namespace

const TransferCalls socket_platform::kSystemCalls = {
    [](std::intptr_t handle, std::span<char> into) -> std::ptrdiff_t {
      return ::recv(Native(handle), into.data(), ClampedLength(into.size()), 0);
    },
    [](std::intptr_t handle, std::string_view bytes) -> std::ptrdiff_t {
      return ::send(Native(handle), bytes.data(), ClampedLength(bytes.size()), kSendFlags);
    },
    WaitUntilReady,
    LastErrorKind,
};

void AttemptOrder::Add(const std::vector<std::string>& numericAddresses) {
  for (const std::string& address : numericAddresses) {
    if (!anyAdded_) firstIsIpv6_ = IsIpv6(address);
    anyAdded_ = true;
    (IsIpv6(address) ? ipv6_ : ipv4_).push_back(address);
  }
}

std::optional<std::string> AttemptOrder::Next() {
  bool ipv6 = lastWasIpv6_ ? !*lastWasIpv6_ : firstIsIpv6_;
  if ((ipv6 ? ipv6_ : ipv4_).empty()) ipv6 = !ipv6;
  std::deque<std::string>& family = ipv6 ? ipv6_ : ipv4_;
  if (family.empty()) return std::nullopt;
  std::string address = std::move(family.front());
  family.pop_front();
  lastWasIpv6_ = ipv6;
  return address;
}

void TcpSocket::Close() {
  if (handle_ != kNoHandle) CloseSocket(handle_);
  handle_ = kNoHandle;
}

TcpSocket TcpSocket::ConnectToFirstThatAnswers(AddressSource& addresses, std::uint16_t port,
                                               std::chrono::milliseconds attemptDelay, SteadyTime deadline) {
  if (!Started()) return {};
  AttemptOrder order;
  std::size_t tried = 0;
  std::vector<TcpSocket> underWay;  // in the order started
  SteadyTime nextStart = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    order.Add(addresses.TakeArrived());
    const bool addressesLeft = !order.Empty() && tried < kMaxAddressesTried;
    if (addressesLeft && (underWay.empty() || std::chrono::steady_clock::now() >= nextStart)) {
      ++tried;
      std::intptr_t handle;
      ConnectStart start = StartConnect(*order.Next(), port, handle);
      TcpSocket attempt(handle);
      if (start == ConnectStart::kConnected) return attempt;
      if (start == ConnectStart::kUnderWay) {
        underWay.push_back(std::move(attempt));
        nextStart = std::chrono::steady_clock::now() + attemptDelay;
      }
      continue;  // after a failed start the next address goes at once
    }
    const bool moreMayCome = addresses.MayGrow() && tried < kMaxAddressesTried;
    if (underWay.empty()) {
      if (!moreMayCome) return {};  // every address failed
      addresses.WaitForArrival(deadline);
      continue;
    }

    SteadyTime until = deadline;
    if (addressesLeft) until = std::min(until, nextStart);
    if (moreMayCome) until = std::min(until, std::chrono::steady_clock::now() + kArrivalLook);
    std::vector<std::intptr_t> handles;
    for (const TcpSocket& attempt : underWay) handles.push_back(attempt.handle_);
    std::vector<Readiness> each(handles.size());
    Readiness ready = WaitForAny(handles, Direction::kWrite, until, each);
    if (ready == Readiness::kError) return {};
    if (ready != Readiness::kReady) continue;
    // The earliest started of those that connected wins; the others close
    // with underWay. Each one that failed makes the next address go now.
    for (std::size_t i = 0; i < underWay.size(); ++i) {
      if (each[i] != Readiness::kTimedOut && ConnectSucceeded(underWay[i].handle_)) return std::move(underWay[i]);
    }
    for (std::size_t i = underWay.size(); i-- > 0;) {
      if (each[i] != Readiness::kTimedOut) underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    }
    nextStart = std::chrono::steady_clock::now();
  }
  return {};
}

bool TcpSocket::SendAll(std::string_view bytes, SteadyTime deadline) { return SendAll(bytes, deadline, kSystemCalls); }

TcpSocket::ReceiveResult TcpSocket::Receive(std::span<char> into, std::size_t& received, SteadyTime deadline) {
  return Receive(into, received, deadline, kSystemCalls);
}

// Each loop below looks at its deadline on every pass, not only when a wait
// times out: a wait may keep ending at once (on Windows, a socket that
// holds urgent data unread stays in select()'s exception set while recv
// says it would block), and the loop would then never end.
bool TcpSocket::SendAll(std::string_view bytes, SteadyTime deadline, const TransferCalls& calls) {
  while (!bytes.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::ptrdiff_t sent = calls.send(handle_, bytes);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && calls.lastErrorKind() == LastError::kTryAgain) {
      if (calls.waitUntilReady(handle_, Direction::kWrite, deadline) != Readiness::kReady) return false;
    } else {
      return false;
    }
  }
  return true;
}

TcpSocket::ReceiveResult TcpSocket::Receive(std::span<char> into, std::size_t& received, SteadyTime deadline,
                                            const TransferCalls& calls) {
  received = 0;
  while (true) {
    if (std::chrono::steady_clock::now() >= deadline) return ReceiveResult::kTimedOut;
    std::ptrdiff_t got = calls.receive(handle_, into);
    if (got > 0) {
      received = static_cast<std::size_t>(got);
      return ReceiveResult::kData;
    }
    if (got == 0) return ReceiveResult::kClosed;
    if (calls.lastErrorKind() != LastError::kTryAgain) return ReceiveResult::kError;
    switch (calls.waitUntilReady(handle_, Direction::kRead, deadline)) {
      case Readiness::kTimedOut:
        return ReceiveResult::kTimedOut;
      case Readiness::kError:
        return ReceiveResult::kError;
      case Readiness::kReady:
      case Readiness::kFailed:  // recv tells what happened
        break;
    }
  }
}

bool TcpSocket::PeerClosedOrSentUnasked() {
  SteadyTime deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  switch (WaitUntilReady(handle_, Direction::kRead, deadline)) {
    case Readiness::kTimedOut:
      return false;
    case Readiness::kReady:
      break;
    case Readiness::kFailed:
    case Readiness::kError:
      return true;
  }
  char byte;
  auto got = ::recv(Native(handle_), &byte, 1, MSG_PEEK);
  if (got < 0 && LastErrorKind() == LastError::kTryAgain) return false;
  return true;  // closed (0), bytes waiting (1), or an error
}
