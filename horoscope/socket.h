#pragma once
// The little of TCP that the fetch needs, with every wait bounded:
// connecting (both address families raced), sending and receiving. Written
// once in socket.cpp, over the platform functions of posix_socket.cpp or
// winsock_socket.cpp; the build picks the file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "steady_time.h"

namespace socket_platform {
struct TransferCalls;
}

// Whether a numeric address, as the lookups and the address lists give
// them, is an IPv6 one: only those hold a colon.
inline bool IsIpv6(const std::string& numericAddress) { return numericAddress.find(':') != std::string::npos; }

// The order in which a connect tries addresses (RFC 8305 section 4): the
// families alternating, the first address's family first, and within a
// family the order given. Addresses added while the connects are under way
// join that order: the next attempt takes the other family's next address
// when it has one.
class AttemptOrder {
 public:
  void Add(const std::vector<std::string>& numericAddresses);
  // The next address to try, or nothing when none is left.
  std::optional<std::string> Next();
  bool Empty() const { return ipv6_.empty() && ipv4_.empty(); }

 private:
  std::deque<std::string> ipv6_, ipv4_;
  bool firstIsIpv6_ = false;  // the family of the first address added
  bool anyAdded_ = false;
  std::optional<bool> lastWasIpv6_;  // none before the first attempt
};

// The addresses of a connect: all known at its start, or, while the name
// lookups still answer, some arriving as the connects race.
class AddressSource {
 public:
  virtual ~AddressSource() = default;
  // The addresses that came since the last call (the first call: all so
  // far), in the order to try them.
  virtual std::vector<std::string> TakeArrived() = 0;
  // Whether more may still come.
  virtual bool MayGrow() = 0;
  // Waits until more have come, none can, or until.
  virtual void WaitForArrival(SteadyTime until) = 0;
};

class TcpSocket {
 public:
  enum class ReceiveResult { kData, kClosed, kTimedOut, kError };
  // The handle of no socket, on every platform.
  static constexpr std::intptr_t kNoHandle = -1;

  TcpSocket() = default;
  // Takes over a connected socket's handle (from accept, say).
  explicit TcpSocket(std::intptr_t handle) : handle_(handle) {}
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

  // A connection to whichever of the addresses answers first, as RFC 8305
  // (Happy Eyeballs) races them: in AttemptOrder, a connect to the first,
  // the next one attemptDelay later or as soon as an attempt fails, and so
  // on, all of them under way at once; addresses that arrive meanwhile join
  // the race. The first connection made wins and every other attempt is
  // closed. A closed socket when every address failed and no more can come,
  // or the deadline came first.
  static TcpSocket ConnectToFirstThatAnswers(AddressSource& addresses, std::uint16_t port,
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

  // The same two through other system calls than the system's own: a test's.
  bool SendAll(std::string_view bytes, SteadyTime deadline, const socket_platform::TransferCalls& calls);
  ReceiveResult Receive(std::span<char> into, std::size_t& received, SteadyTime deadline,
                        const socket_platform::TransferCalls& calls);

  // Looks, waiting one millisecond, whether the peer has closed (or reset)
  // the connection, or sent bytes nobody asked for; either way the
  // connection is unfit for another request.
  bool PeerClosedOrSentUnasked();

 private:
  std::intptr_t handle_ = kNoHandle;
};
