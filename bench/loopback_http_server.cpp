/*
 * Builds every answer as one string up front, then serves them over loopback with blocking sockets
 * and threads. The constructor fills the answer table and opens the listener before it starts the
 * accepting thread, which hands each connection to a serving thread of its own. The table is not
 * changed after that, so the serving threads read it without a lock. The destructor ends the
 * threads by shutting their sockets down, then joins them.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace {

const std::string kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";

bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // May take only part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed peer an error
    // return instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(const std::map<std::string, std::string>& bodies) {
  // Header and body go out in one piece, so no small segment waits for an ACK.
  for (const auto& [path, body] : bodies) {
    answers_[path] = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
  // AcceptLoop appends to both lists, so they are final only after this join.
  acceptor_.join();
  ::close(listener_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int socket : connections_) ::shutdown(socket, SHUT_RDWR);
  }
  // The shutdown above makes a blocked recv return; without it, this join would wait on idle
  // connections.
  for (std::thread& server : servers_) server.join();
  for (int socket : connections_) ::close(socket);
}

std::string LoopbackHttpServer::BaseAddress() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    const int socket = ::accept(listener_, nullptr, nullptr);
    if (socket < 0) break;
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(socket);
    servers_.emplace_back([this, socket] { Serve(socket); });
  }
}

void LoopbackHttpServer::Serve(int socket) {
  std::string pending;
  char buffer[4096];
  while (true) {
    const std::size_t end = pending.find("\r\n\r\n");
    if (end == std::string::npos) {
      const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // "GET /path HTTP/1.1": the path is the second word.
    const std::size_t pathStart = pending.find(' ') + 1;
    // For "GET /a.html HTTP/1.1" the path starts at 4 and ends at 11, giving "/a.html".
    const std::size_t pathEnd = pending.find(' ', pathStart);
    const std::string path = pending.substr(pathStart, pathEnd - pathStart);
    // Bytes past the blank line belong to the next request and stay in pending, which is searched
    // again before the next recv.
    pending.erase(0, end + 4);
    const auto answer = answers_.find(path);
    if (!SendAll(socket, answer == answers_.end() ? kNotFound : answer->second)) break;
  }
  // The socket is closed by the destructor, after every thread has ended,
  // so no number is reused while the shutdown list still holds it.
}
