// The socket core: the race of connects with its time bound, sending,
// receiving, listening and accepting, written once over the platform
// functions of socket_platform.h. Every socket is non-blocking and every
// wait has a deadline, so no call can hold the window longer than its bound.
#include <algorithm>

#include "socket_platform.h"

using namespace socket_platform;

namespace {

// One send or recv moves at most this much: Winsock counts in int.
constexpr std::size_t kMaxBytesPerCall = 1 << 30;

int ClampedLength(std::size_t size) { return static_cast<int>(std::min(size, kMaxBytesPerCall)); }

// More addresses than this are not tried: on Windows, select() watches at
// most 64 sockets, and a host with this many addresses has its server at
// one of the first.
constexpr std::size_t kMaxAddressesTried = 32;

// The numeric address as the system's socket address, for connect and bind.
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

bool IsIpv6(const std::string& numericAddress) { return numericAddress.find(':') != std::string::npos; }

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

std::vector<std::string> AlternatingFamilies(const std::vector<std::string>& numericAddresses) {
  if (numericAddresses.empty()) return {};
  bool firstIsIpv6 = IsIpv6(numericAddresses.front());
  std::vector<std::string> first, second;
  for (const std::string& address : numericAddresses) {
    (IsIpv6(address) == firstIsIpv6 ? first : second).push_back(address);
  }
  std::vector<std::string> order;
  for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
    if (i < first.size()) order.push_back(first[i]);
    if (i < second.size()) order.push_back(second[i]);
  }
  return order;
}

void TcpSocket::Close() {
  if (handle_ != kNoHandle) CloseSocket(handle_);
  handle_ = kNoHandle;
}

TcpSocket TcpSocket::Connect(const std::string& numericAddress, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  return ConnectToFirstThatAnswers({numericAddress}, port, timeout, std::chrono::steady_clock::now() + timeout);
}

TcpSocket TcpSocket::ConnectToFirstThatAnswers(const std::vector<std::string>& numericAddresses, std::uint16_t port,
                                               std::chrono::milliseconds attemptDelay, SteadyTime deadline) {
  if (!Started()) return {};
  std::vector<std::string> order = AlternatingFamilies(numericAddresses);
  if (order.size() > kMaxAddressesTried) order.resize(kMaxAddressesTried);

  std::vector<TcpSocket> underWay;  // in the order started
  std::size_t next = 0;             // the next address of order to try
  SteadyTime nextStart = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    bool addressesLeft = next < order.size();
    if (addressesLeft && (underWay.empty() || std::chrono::steady_clock::now() >= nextStart)) {
      std::intptr_t handle;
      ConnectStart start = StartConnect(order[next++], port, handle);
      TcpSocket attempt(handle);
      if (start == ConnectStart::kConnected) return attempt;
      if (start == ConnectStart::kUnderWay) {
        underWay.push_back(std::move(attempt));
        nextStart = std::chrono::steady_clock::now() + attemptDelay;
      }
      continue;  // after a failed start the next address goes at once
    }
    if (underWay.empty()) return {};  // every address failed

    std::vector<std::intptr_t> handles;
    for (const TcpSocket& attempt : underWay) handles.push_back(attempt.handle_);
    std::vector<bool> ended;
    Readiness ready = WaitForConnects(handles, addressesLeft ? std::min(nextStart, deadline) : deadline, ended);
    if (ready == Readiness::kError) return {};
    if (ready != Readiness::kReady) continue;
    // The earliest started of those that connected wins; the others close
    // with underWay. Each one that failed makes the next address go now.
    for (std::size_t i = 0; i < underWay.size(); ++i) {
      if (ended[i] && ConnectSucceeded(underWay[i].handle_)) return std::move(underWay[i]);
    }
    for (std::size_t i = underWay.size(); i-- > 0;) {
      if (ended[i]) underWay.erase(underWay.begin() + static_cast<std::ptrdiff_t>(i));
    }
    nextStart = std::chrono::steady_clock::now();
  }
  return {};
}

bool TcpSocket::SendAll(std::string_view bytes, SteadyTime deadline) {
  while (!bytes.empty()) {
    auto sent = ::send(Native(handle_), bytes.data(), ClampedLength(bytes.size()), kSendFlags);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && LastErrorKind() == LastError::kTryAgain) {
      if (WaitUntilReady(handle_, Direction::kWrite, deadline) != Readiness::kReady) return false;
    } else {
      return false;
    }
  }
  return true;
}

TcpSocket::ReceiveResult TcpSocket::Receive(std::span<char> into, std::size_t& received, SteadyTime deadline) {
  received = 0;
  while (true) {
    auto got = ::recv(Native(handle_), into.data(), ClampedLength(into.size()), 0);
    if (got > 0) {
      received = static_cast<std::size_t>(got);
      return ReceiveResult::kData;
    }
    if (got == 0) return ReceiveResult::kClosed;
    if (LastErrorKind() != LastError::kTryAgain) return ReceiveResult::kError;
    switch (WaitUntilReady(handle_, Direction::kRead, deadline)) {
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

TcpListener::~TcpListener() { Close(); }

void TcpListener::Close() {
  if (handle_ != TcpSocket::kNoHandle) CloseSocket(handle_);
  handle_ = TcpSocket::kNoHandle;
}

bool TcpListener::Listen(const std::string& numericAddress, std::uint16_t port) {
  Close();
  if (!Started()) return false;
  addrinfo* found = NumericAddress(numericAddress, port);
  if (found == nullptr) return false;
  handle_ = OpenStreamSocket(found->ai_family);
  bool listening = false;
  if (handle_ != TcpSocket::kNoHandle) {
    AllowQuickRebind(handle_);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    listening = bind(Native(handle_), found->ai_addr, static_cast<socklen_t>(found->ai_addrlen)) == 0 &&
                listen(Native(handle_), 16) == 0 &&
                getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&bound), &length) == 0;
    // The port sits at the same place in both families' addresses.
    if (listening) port_ = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  }
  freeaddrinfo(found);
  if (!listening) Close();
  return listening;
}

TcpSocket TcpListener::Accept(SteadyTime deadline) {
  while (handle_ != TcpSocket::kNoHandle) {
    TcpSocket accepted(AcceptPending(handle_));
    if (accepted.IsOpen()) {
      // What the server sends goes out at once: no small last segment of
      // an answer waits for the client's delayed acknowledgement.
      int yes = 1;
      setsockopt(Native(accepted.handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                 sizeof yes);
      return accepted;
    }
    if (LastErrorKind() == LastError::kOther) return {};
    if (WaitUntilReady(handle_, Direction::kRead, deadline) != Readiness::kReady) return {};
  }
  return {};
}
