// A tiny HTTP/1.1 server on a free port of 127.0.0.1 for the tests: it answers GET requests
// from a table of routes, one connection at a time, and stops with its owner.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// One background thread accepts and answers connections in turn. routes_ and requests_ are shared
// with the test thread under mutex_. held_ is touched by the serving thread and, once that thread
// has been joined, by the destructor.
class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    bool stall = false;   // read the request and never answer
  };
  struct Request {
    std::string path;
    std::string userAgent;
  };

  LoopbackHttpServer() {
    // The port in the zero-filled address is 0, so bind picks a free port and getsockname reads it
    // back into the same address.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // The thread starts only after the listener is ready and port_ is set.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    // Serve notices stop_ within one 50 ms poll. The join must come before closing held_, because
    // the thread appends to that vector.
    stop_ = true;
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listener_);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Route(const std::string& path, Response response) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(response);
  }
  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // A port on 127.0.0.1 where nobody listens (connections are refused).
  static int ClosedPort() {
    // Binding to port 0 and closing at once yields a port that had no listener.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms wait keeps stop_ checked even when no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // Each connection is fully answered before the next accept, so requests never overlap.
      if (fd >= 0) Answer(fd);
    }
  }

  // Reads the request head (at most 16 KiB, for at most 2 seconds) and answers it.
  void Answer(int fd) {
    std::string head;
    char buffer[4096];
    // Reading stops at the blank line ending the head, at 16 KiB, after 40 idle polls of 50 ms (2
    // seconds), or on stop.
    for (int waited = 0; head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 &&
                         waited < 40 && !stop_;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) {
        ++waited;
        continue;
      }
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    // In a request line such as "GET /x.zip HTTP/1.1", the path lies between the first and second
    // space.
    const std::size_t space = head.find(' ');
    const std::size_t end = head.find(' ', space + 1);
    if (space != std::string::npos && end != std::string::npos)
      request.path = head.substr(space + 1, end - space - 1);
    const std::size_t agent = head.find("User-Agent: ");
    if (agent != std::string::npos)
      request.userAgent = head.substr(agent + 12, head.find("\r\n", agent) - agent - 12);
    // Paths without a route get 404 with a short body.
    Response response{404, "not found", "", false};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      auto it = routes_.find(request.path);
      if (it != routes_.end()) response = it->second;
    }
    if (response.stall) {
      // A stalled connection stays open with no reply until the destructor closes it, so the
      // client waits out its own timeout.
      held_.push_back(fd);
      return;
    }
    // The status line carries a placeholder reason phrase. Content-Length and Connection: close
    // come before any extra header lines, and then the blank line and the body.
    const std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n" +
                              "Content-Length: " + std::to_string(response.body.size()) +
                              "\r\nConnection: close\r\n" + response.headers + "\r\n" +
                              response.body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      // MSG_NOSIGNAL turns a client that has already closed into an error return instead of a
      // SIGPIPE that would end the test process.
      const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Response> routes_;
  std::vector<Request> requests_;
  std::vector<int> held_;
};

}  // namespace testsupport
