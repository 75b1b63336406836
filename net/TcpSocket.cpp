/*
 * Wraps blocking stream sockets and a listener over the system calls, turning failures into
 * exceptions. Connect and Accept each yield a TcpSocket that owns its descriptor until
 * destruction. Shutdown on either class only wakes a waiting thread; the descriptors are closed by
 * the destructors, so an object must outlive the threads that use it.
 */
#include "net/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace redoubt {
namespace {

// Reads errno on entry, so call it before anything else can overwrite the failed call's code.
[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Fills `storage` from a numeric address; false when `address` is not one.
bool NumericAddress(const std::string& address, uint16_t port, sockaddr_storage& storage, socklen_t& length) {
  std::memset(&storage, 0, sizeof storage);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

TcpSocket::~TcpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, uint16_t port) {
  sockaddr_storage address;
  socklen_t length = 0;
  // No name lookup takes place: "localhost" becomes the IPv4 loopback, and any other host name is
  // refused below.
  std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  if (!NumericAddress(numeric, port, address, length)) throw std::invalid_argument("not a numeric address: " + host);
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowErrno("socket");
  // Takes ownership before connecting, so a failed connect closes the descriptor as the exception
  // unwinds.
  auto socket = std::make_unique<TcpSocket>(fd);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) ThrowErrno("connect");
  socket->SetNoDelay(true);
  return socket;
}

size_t TcpSocket::ReadSome(uint8_t* data, size_t size) {
  for (;;) {
    ssize_t n = ::recv(fd_, data, size, 0);
    // Zero means the peer ended its stream or Shutdown was called; callers treat it as the end,
    // not as an error.
    if (n >= 0) return static_cast<size_t>(n);
    // An expired SO_RCVTIMEO is reported as EAGAIN, so it counts as an idle time-out only when a
    // time-out was set.
    if (receiveTimeoutMs_ > 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      throw std::runtime_error("no data for " + std::to_string(receiveTimeoutMs_) + " ms (idle time-out)");
    if (errno != EINTR) ThrowErrno("recv");
  }
}

void TcpSocket::SetReceiveTimeout(int ms) {
  // Splits into seconds and microseconds: 1500 ms gives 1 s and 500000 µs. Zero turns the time-out
  // off.
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) ThrowErrno("setsockopt SO_RCVTIMEO");
  receiveTimeoutMs_ = ms;
}

bool TcpSocket::ReadFull(uint8_t* data, size_t size, size_t* got) {
  size_t done = 0;
  while (done < size) {
    size_t n = ReadSome(data + done, size - done);
    if (n == 0) break;
    done += n;
  }
  // Lets the caller tell a clean end (0 bytes) from a stream cut short, such as 5 of 8 bytes.
  if (got) *got = done;
  return done == size;
}

void TcpSocket::WriteAll(engine::ByteView bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // May accept only part of the data, hence the loop. MSG_NOSIGNAL makes a vanished peer an
    // EPIPE error instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("send");
    }
    done += static_cast<size_t>(n);
  }
}

void TcpSocket::SetNoDelay(bool on) {
  int value = on ? 1 : 0;
  if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) ThrowErrno("setsockopt(TCP_NODELAY)");
}

void TcpSocket::SetBlocking(bool blocking) {
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0) ThrowErrno("fcntl");
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (::fcntl(fd_, F_SETFL, flags) != 0) ThrowErrno("fcntl");
}

// Wakes a thread blocked in recv but keeps the descriptor open, so its number cannot be reused
// while that thread still holds it.
void TcpSocket::Shutdown() noexcept { ::shutdown(fd_, SHUT_RDWR); }

std::string TcpSocket::PeerName() const {
  sockaddr_storage address;
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  return std::string(host) + ":" + service;
}

TcpListener::TcpListener(const std::string& address, uint16_t port, int backlog) {
  sockaddr_storage storage;
  socklen_t length = 0;
  if (!NumericAddress(address, port, storage, length)) throw std::invalid_argument("not a numeric address: " + address);
  fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) ThrowErrno("socket");
  int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd_, backlog) != 0) {
    // Saved first, because close may change errno. The close is done by hand since a throwing
    // constructor never runs its destructor.
    int error = errno;
    ::close(fd_);
    throw std::system_error(error, std::generic_category(), "listen on " + address + ":" + std::to_string(port));
  }
  // Asks the system for the bound port, which matters when `port` was 0 and the system picked one.
  length = sizeof storage;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
  port_ = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                             : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
  // Accept polls this pipe beside the listening socket, so Shutdown can interrupt a wait that has
  // no time limit.
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(fd_);
    ThrowErrno("pipe");
  }
}

TcpListener::~TcpListener() {
  ::close(fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::unique_ptr<TcpSocket> TcpListener::Accept() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }
    // Tested first, so shutdown wins over a waiting client. The byte is never read from the pipe,
    // so later calls return null too.
    if (fds[1].revents) return nullptr;
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) return std::make_unique<TcpSocket>(client);
    // These errors concern a single attempt, such as a client that left before being accepted, so
    // the loop polls again.
    if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) ThrowErrno("accept");
  }
}

void TcpListener::Shutdown() noexcept {
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
}

}  // namespace redoubt
