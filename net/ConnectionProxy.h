// One TCP connection to the game server.
//
// Connect resolves the host (IPv6 addresses first), connects asynchronously, then waits for the
// server's 12-byte plain handshake (length 8, type 0, a 32-bit seed). From then on every byte in each
// direction is XORed with that direction's Pike keystream, both seeded from the handshake; frames are
// length (4 + payload), type, payload. A receive thread cuts the stream into packets, a send thread
// drains the send queue.
//
// Threads and ownership: create with Create(); the worker threads (connect, receive, send) each hold
// the object, so it lives until they have ended. Close ends them; it may be called from any thread.
// The four callbacks run on the thread where their event happens (receive, send or connect thread,
// or the caller of Close); set them before the first Connect and leave them alone while a connection
// runs — an owner that must stop hearing from a connection silences its own handlers instead.
// One connection reports at most one ending: onConnectErrorEvent while Connecting, onCloseEvent once
// Working (which begins when the socket connects, before the handshake).
//
// A frame whose length field is below 4 or above the setting "net_max_frame_bytes" (64 MiB by
// default) is a broken or hostile stream: the connection closes with a "[CONNECT ERROR]" line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/AtomicShared.h"
#include "net/AutoResetEvent.h"
#include "net/Packet.h"
#include "net/Pike.h"
#include "net/StreamReader.h"
#include "net/SyncQueue.h"
#include "net/TcpSocket.h"
#include "net/WorkingStatus.h"

namespace redoubt {

class ConnectionProxy : public std::enable_shared_from_this<ConnectionProxy> {
 public:
  using PacketPtr = std::shared_ptr<Packet>;

  static constexpr size_t kInitialBodyBuffer = 204800;
  static constexpr int64_t kDefaultMaxFrameBytes = 64 * 1024 * 1024;

  static std::shared_ptr<ConnectionProxy> Create();
  ~ConnectionProxy();
  ConnectionProxy(const ConnectionProxy&) = delete;
  ConnectionProxy& operator=(const ConnectionProxy&) = delete;

  std::function<void(PacketPtr)> onReceiveEvent;  // a complete incoming packet (receive thread)
  std::function<void()> onConnectEvent;           // the handshake has completed (receive thread)
  std::function<void()> onConnectErrorEvent;      // ended while Connecting
  std::function<void()> onCloseEvent;             // ended while Working

  // Starts connecting and returns; the name is resolved on the calling thread. A name under the
  // reserved top-level domain ".invalid" fails at once without any lookup.
  void Connect(const std::string& host, int32_t port);
  // Queues a packet (the connection owns it from now on and enciphers it in place). Dropped when no
  // socket has connected yet. Packets sent before the server's handshake wait in the queue until its
  // keystream exists (at most kMaxWaitingForHandshake of them; more are dropped), so the server
  // reads them enciphered as it expects.
  void Send(PacketPtr p);
  void Close();
  // Takes over a connected socket, for the server-side tools: Working at once, waiting for the peer's
  // handshake; packets sent meanwhile wait as above.
  void SetClient(std::shared_ptr<TcpSocket> socket);

  static constexpr size_t kMaxWaitingForHandshake = 1024;

  // Name resolution: the host's addresses, IPv6 first, each the bytes of a socket address; throws
  // when the name does not resolve. SetResolver replaces it for every connection (tests that need a
  // slow or failing lookup without asking any name server); nullptr restores the system's.
  using Resolver = std::vector<std::vector<uint8_t>> (*)(const std::string& host, int32_t port);
  static std::vector<std::vector<uint8_t>> SystemResolve(const std::string& host, int32_t port);
  static void SetResolver(Resolver r);

  WorkingStatus status() const { return status_.load(); }
  std::string host() const;
  int32_t port() const;

 private:
  ConnectionProxy() = default;

  // What the worker threads of one connection need; fixed when the connection starts.
  struct Limits {
    uint32_t mask = 0;
    int64_t maxFrame = kDefaultMaxFrameBytes;
  };
  static Limits CurrentLimits();
  static void Finish(std::vector<std::thread> threads);

  bool IsCurrent(uint64_t generation) const { return generation_.load() == generation; }
  std::vector<std::thread> TakeThreads();  // under mutex_
  void ConnectWorker(uint64_t generation, std::vector<std::vector<uint8_t>> addresses, Limits limits);
  void OnConnected(uint64_t generation, const std::shared_ptr<TcpSocket>& socket, Limits limits);
  void StartWorkers(uint64_t generation, const std::shared_ptr<TcpSocket>& socket, Limits limits);
  void ReceiveWorker(uint64_t generation, std::shared_ptr<TcpSocket> socket, Limits limits);
  void SendWorker(uint64_t generation, std::shared_ptr<TcpSocket> socket);
  // Ends the connection `generation` (any when none), reporting its ending once.
  void CloseConnection(std::optional<uint64_t> generation);
  // Logs "[CONNECT ERROR]" + why and closes, unless that connection was already closed or replaced.
  void HandleError(uint64_t generation, const std::string& why);

  enum class ReadEnd { Done, Disconnected, NoBytes, Failed };
  ReadEnd ReadExactly(const std::shared_ptr<TcpSocket>& socket, StreamReader& stream, uint8_t* data, size_t size,
                      size_t& got, std::string& error);
  // ReadExactly into `body` from index 0, growing it with the bytes that arrive.
  ReadEnd ReadBody(const std::shared_ptr<TcpSocket>& socket, StreamReader& stream, engine::Bytes& body, size_t size,
                   size_t& got, std::string& error);

  // Transitions (generation, status, socket, thread handles) happen under this lock; the worker
  // threads read status, socket and contexts through the atomics without it.
  mutable std::mutex mutex_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<WorkingStatus> status_{WorkingStatus::None};
  std::string host_;
  int32_t port_ = 0;
  AtomicShared<TcpSocket> client_;
  AtomicShared<Pike::Ctx> m_sendContext;
  AtomicShared<SyncQueue<PacketPtr>> sendQueue_;
  AutoResetEvent sendThreadEvent;
  std::thread connectThread_, receiveThread_, sendThread_;
};

}  // namespace redoubt
