// The socket core: resolving, a connect with its time bound, sending,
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

// Waits for a connect under way to end: true when it succeeded. The
// socket's own error says how it ended, whatever the wait reported.
bool ConnectSucceeded(std::intptr_t handle, SteadyTime deadline) {
  Readiness ready = WaitUntilReady(handle, Direction::kWrite, deadline);
  if (ready != Readiness::kReady && ready != Readiness::kFailed) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(Native(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
         error == 0;
}

}  // namespace

std::vector<std::string> ResolveWithSystem(const std::string& host) {
  std::vector<std::string> addresses;
  if (!Started()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    if (getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) == 0) {
      addresses.emplace_back(text);
    }
  }
  freeaddrinfo(found);
  return addresses;
}

void TcpSocket::Close() {
  if (handle_ != kNoHandle) CloseSocket(handle_);
  handle_ = kNoHandle;
}

TcpSocket TcpSocket::Connect(const std::string& numericAddress, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  if (!Started()) return {};
  SteadyTime deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo* found = NumericAddress(numericAddress, port);
  if (found == nullptr) return {};
  TcpSocket candidate(OpenStreamSocket(found->ai_family));
  bool connected = false;
  if (candidate.IsOpen()) {
    if (::connect(Native(candidate.handle_), found->ai_addr, static_cast<socklen_t>(found->ai_addrlen)) == 0) {
      connected = true;
    } else {
      connected = LastErrorKind() == LastError::kTryAgain && ConnectSucceeded(candidate.handle_, deadline);
    }
  }
  freeaddrinfo(found);
  return connected ? std::move(candidate) : TcpSocket();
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

bool TcpListener::Listen(std::uint16_t port) {
  Close();
  if (!Started()) return false;
  handle_ = OpenStreamSocket(AF_INET);
  if (handle_ == TcpSocket::kNoHandle) return false;
  AllowQuickRebind(handle_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(Native(handle_), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(Native(handle_), 16) != 0 ||
      getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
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
