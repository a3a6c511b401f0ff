#pragma once
// A small HTTP/1.1 server on a loopback port for the fetch benchmark: it
// answers every GET with a prepared answer chosen by the request path
// (200 with Content-Length, or 404), and keeps each connection open for the
// next request. One thread accepts, one thread serves each connection.
//
// POSIX only: the benchmarks are built natively.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
 public:
  // bodies: request path ("/lov/tom/64k.html") to the body served there.
  explicit LoopbackHttpServer(const std::map<std::string, std::string>& bodies);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string BaseAddress() const;
  // How many TCP connections were accepted so far: proof that a client
  // kept its connection alive.
  int ConnectionsAccepted() const { return accepted_.load(); }

 private:
  void AcceptLoop();
  void Serve(int socket);

  std::map<std::string, std::string> answers_;  // full answers, header and body
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> servers_;
};
