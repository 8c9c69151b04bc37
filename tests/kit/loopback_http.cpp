/*
 * Small blocking HTTP client over IPv4 loopback sockets. The probe and the GET share connectTo(),
 * which sets the timeouts, and each call opens and closes its own connection.
 */
#include "tests/kit/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace gazet {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int connectTo(int port) {
  // SOCK_CLOEXEC keeps the descriptor out of programs that the test process starts.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A server that stops answering fails the test instead of hanging it.
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  // Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back. The
  // socket is closed before returning, so the port is not reserved and should be used soon.
  sockaddr_in a = loopback(0);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

bool acceptsConnections(int port) {
  int fd = connectTo(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string httpGet(int port, const std::string& path, const std::vector<std::string>& headers) {
  int fd = connectTo(port);
  if (fd < 0) return {};
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  for (const std::string& h : headers) request += h + "\r\n";
  request += "\r\n";
  // send() may take only part of the request. MSG_NOSIGNAL turns a connection closed by the peer
  // into an error return instead of a SIGPIPE that would kill the test.
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  std::string response;
  char buf[4096];
  // The request is HTTP/1.0 without keep-alive, so the server's close marks the end of the
  // response. A timeout or error also ends the loop, and what came until then is returned.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) response.append(buf, size_t(n));
  ::close(fd);
  return response;
}

std::string headerValue(const std::string& response, const std::string& name) {
  // The leading line break ties the match to the start of a line, so `Length` does not match
  // inside `Content-Length`.
  const std::string key = "\r\n" + name + ": ";
  size_t at = response.find(key);
  if (at == std::string::npos) return "(none)";
  at += key.size();
  return response.substr(at, response.find("\r\n", at) - at);
}

}  // namespace gazet
