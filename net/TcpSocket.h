// Thin owners of a connected TCP socket and of a listening one (POSIX). Errors are thrown as
// std::system_error naming the failed call.
//
// Threading: one reader and one writer may use a socket at the same time; Shutdown may be called from
// any thread and wakes both. The descriptor is closed only by the destructor, so a thread that still
// holds the object never reads from a number the system has handed out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Bytes.h"

namespace redoubt {

class TcpSocket {
 public:
  explicit TcpSocket(int fd) noexcept : fd_(fd) {}
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // A blocking connect to a numeric address or loopback name, for tools and tests.
  static std::unique_ptr<TcpSocket> Connect(const std::string& host, uint16_t port);

  int fd() const { return fd_; }
  // Up to `size` bytes; 0 when the peer has ended the stream.
  size_t ReadSome(uint8_t* data, size_t size);
  // Exactly `size` bytes; false when the stream ends first (`got` tells how many arrived).
  bool ReadFull(uint8_t* data, size_t size, size_t* got = nullptr);
  void WriteAll(engine::ByteView bytes);
  void SetNoDelay(bool on);
  void SetBlocking(bool blocking);
  // Reads that wait longer than `ms` for a byte throw (an idle peer); 0: wait for ever.
  void SetReceiveTimeout(int ms);
  // Ends both directions: blocked reads return 0, writes fail.
  void Shutdown() noexcept;
  // "address:port" of the peer, or "?" when unknown.
  std::string PeerName() const;

 private:
  int fd_;
  int receiveTimeoutMs_ = 0;
};

class TcpListener {
 public:
  // Listens on a numeric address ("127.0.0.1", "::1"); port 0 picks a free one.
  TcpListener(const std::string& address, uint16_t port, int backlog = 512);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  uint16_t port() const { return port_; }
  // Waits for the next client; null once Shutdown has been called.
  std::unique_ptr<TcpSocket> Accept();
  // Wakes Accept for good; callable from any thread.
  void Shutdown() noexcept;

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
};

}  // namespace redoubt
