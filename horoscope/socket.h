#pragma once
// The little of TCP that the fetch (and the loopback server of the tests and
// benchmarks) needs, with every wait bounded: connecting (both address
// families raced), sending, receiving, listening and accepting. Written
// once in socket.cpp, over the platform functions of posix_socket.cpp or
// winsock_socket.cpp; the build picks the file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using SteadyTime = std::chrono::steady_clock::time_point;

// The addresses in the order a connect tries them (RFC 8305 section 4):
// the families alternating, the first address's family first, and within a
// family the order given.
std::vector<std::string> AlternatingFamilies(const std::vector<std::string>& numericAddresses);

class TcpSocket {
 public:
  enum class ReceiveResult { kData, kClosed, kTimedOut, kError };
  // The handle of no socket, on every platform.
  static constexpr std::intptr_t kNoHandle = -1;

  TcpSocket() = default;
  ~TcpSocket() { Close(); }
  TcpSocket(TcpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  TcpSocket& operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // A connection to a numeric address, or a closed socket when it was
  // refused, failed or took longer than timeout.
  static TcpSocket Connect(const std::string& numericAddress, std::uint16_t port,
                           std::chrono::milliseconds timeout);

  // A connection to whichever of the numeric addresses answers first, as
  // RFC 8305 (Happy Eyeballs) races them: in AlternatingFamilies order, a
  // connect to the first, the next one attemptDelay later or as soon as an
  // attempt fails, and so on, all of them under way at once. The first
  // connection made wins and every other attempt is closed. A closed
  // socket when every address failed or the deadline came first.
  static TcpSocket ConnectToFirstThatAnswers(const std::vector<std::string>& numericAddresses, std::uint16_t port,
                                             std::chrono::milliseconds attemptDelay, SteadyTime deadline);

  bool IsOpen() const { return handle_ != kNoHandle; }
  void Close();
  // The system's handle, for asking the system about the socket.
  std::intptr_t Handle() const { return handle_; }

  // Hands the whole buffer to one send call, and more calls only for what
  // a partial send left. False on error or when deadline passes.
  bool SendAll(std::string_view bytes, SteadyTime deadline);

  // Puts what arrived (at most into.size() bytes) at the start of into and
  // its length in received, waiting until deadline for the first byte.
  ReceiveResult Receive(std::span<char> into, std::size_t& received, SteadyTime deadline);

  // Looks, waiting one millisecond, whether the peer has closed (or reset)
  // the connection, or sent bytes nobody asked for; either way the
  // connection is unfit for another request.
  bool PeerClosedOrSentUnasked();

 private:
  friend class TcpListener;
  explicit TcpSocket(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNoHandle;
};

// A listening socket on a loopback port, for the loopback test server.
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on 127.0.0.1, port 0 picks a free one. False on failure.
  bool Listen(std::uint16_t port = 0) { return Listen("127.0.0.1", port); }
  // Listens on another numeric address ("127.0.0.2", "::1").
  bool Listen(const std::string& numericAddress, std::uint16_t port);
  // The system's handle, for asking the system about the socket.
  std::intptr_t Handle() const { return handle_; }
  std::uint16_t Port() const { return port_; }
  // The next connection, or a closed socket at the deadline.
  TcpSocket Accept(SteadyTime deadline);
  void Close();

 private:
  std::intptr_t handle_ = TcpSocket::kNoHandle;
  std::uint16_t port_ = 0;
};
