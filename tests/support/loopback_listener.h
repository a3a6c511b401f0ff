#pragma once
// A listening socket on a loopback address, for the servers of the tests,
// the benchmarks and the fuzzers, and a plain connect to one; the program
// itself never listens, and connects only by racing its addresses. Over the
// program's socket layer, so it works natively and under Wine alike.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "socket.h"

// Addresses that are all known at the start of a connect.
class FixedAddresses : public AddressSource {
 public:
  explicit FixedAddresses(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}
  std::vector<std::string> TakeArrived() override { return std::exchange(addresses_, {}); }
  bool MayGrow() override { return false; }
  void WaitForArrival(SteadyTime) override {}

 private:
  std::vector<std::string> addresses_;
};

// A connection to a numeric address, or a closed socket when it was
// refused, failed or took longer than timeout.
TcpSocket ConnectWithin(const std::string& numericAddress, std::uint16_t port, std::chrono::milliseconds timeout);

class LoopbackListener {
 public:
  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Listens on 127.0.0.1, port 0 picks a free one. False on failure.
  bool Listen(std::uint16_t port = 0) { return Listen("127.0.0.1", port); }
  // Listens on another numeric address ("127.0.0.2", "::1").
  bool Listen(const std::string& numericAddress, std::uint16_t port);
  // The system's handle, for asking the system about the socket.
  std::intptr_t Handle() const { return handle_; }
  std::uint16_t Port() const { return port_; }
  // The next connection, not inherited by child processes and
  // non-blocking, or a closed socket at the deadline.
  TcpSocket Accept(SteadyTime deadline);
  void Close();

 private:
  std::intptr_t handle_ = TcpSocket::kNoHandle;
  std::uint16_t port_ = 0;
};
