#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the tests: one thread, one
// connection at a time, each request answered by a handler the test gives.
// It can also misbehave the ways real servers do: accept and never answer,
// close before the promised body is complete, send far more than asked.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer
{
public:
  struct Reply
  {
    enum Kind
    {
      kWhole,       // status, headers and the whole body
      kSilent,      // read the request, then send nothing until the client leaves
      kCloseEarly,  // promise more body than is sent, then close
    };
    Reply(int status, std::string body, std::string headers = "", Kind kind = kWhole)
      : status(status), body(std::move(body)), headers(std::move(headers)), kind(kind)
    {
    }
    int status;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    Kind kind;
  };
  using Handler = std::function<Reply(const std::string& target)>;

  explicit LocalHttpServer(Handler handler) : handler(std::move(handler))
  {
    // The requests are meant for this server; a proxy named in the
    // environment must not carry them anywhere else.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), size) != 0
        || listen(listener, 4) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      return;
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { serve(); });
  }

  ~LocalHttpServer()
  {
    stop = true;
    if (thread.joinable())
      thread.join();
    if (listener >= 0)
      close(listener);
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }

  // The request targets received so far, in order.
  std::vector<std::string> targets() const
  {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
  }

  // Bytes of body the client took before it stopped reading.
  size_t bodyBytesSent() const { return sentBody; }

private:
  // Waits for `events` on fd, waking up regularly to see whether the test ended.
  bool wait(int fd, short events) const
  {
    pollfd p{fd, events, 0};
    while (!stop)
    {
      const int n = poll(&p, 1, 20);
      if (n > 0)
        return true;
      if (n < 0)
        return false;
    }
    return false;
  }

  bool sendAll(int fd, const char* data, size_t size, size_t* counted = nullptr)
  {
    while (size > 0)
    {
      if (!wait(fd, POLLOUT))
        return false;
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      data += n;
      size -= static_cast<size_t>(n);
      if (counted)
        *counted += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads the request head; returns the target of its request line.
  bool readRequest(int fd, std::string& target)
  {
    std::string head;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos)
    {
      if (!wait(fd, POLLIN))
        return false;
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0)
        return false;
      head.append(chunk, static_cast<size_t>(n));
    }
    const size_t first = head.find(' ');
    const size_t second = head.find(' ', first + 1);
    target = head.substr(first + 1, second - first - 1);
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(target);
    return true;
  }

  void answer(int fd, const Reply& reply)
  {
    if (reply.kind == Reply::kSilent)
    {
      char chunk[256];
      while (wait(fd, POLLIN) && recv(fd, chunk, sizeof chunk, 0) > 0)
      {
      }
      return;
    }
    const size_t promised = reply.body.size() + (reply.kind == Reply::kCloseEarly ? 100 : 0);
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Reply\r\n"
                           + "Content-Type: text/plain\r\n"
                           + "Content-Length: " + std::to_string(promised) + "\r\n"
                           + "Connection: close\r\n" + reply.headers + "\r\n";
    size_t sent = 0;
    if (sendAll(fd, head.data(), head.size()))
      sendAll(fd, reply.body.data(), reply.body.size(), &sent);
    sentBody = sent;
  }

  void serve()
  {
    while (wait(listener, POLLIN))
    {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0)
        continue;
      std::string target;
      if (readRequest(fd, target))
        answer(fd, handler(target));
      close(fd);
    }
  }

  Handler handler;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<size_t> sentBody{0};
  mutable std::mutex mutex;
  std::vector<std::string> received;
  std::thread thread;
};
