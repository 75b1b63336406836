// The reference game server for development and tests: accepts clients on a loopback (or given)
// address, gives each its own reading thread and a ServerSession, and lets one Handler answer them.
// EchoHandler sends every packet back as it came.
//
// The keystream mask and the frame limit come from the current settings, as for the client. Stop
// (or the destructor) closes the listener and every session and waits for all their threads.
// Peers are not trusted: at most Options::maxConnections are served at once (one thread each), a
// client silent for Options::idleSeconds is closed, and frame memory grows only with what arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "net/ServerSession.h"
#include "net/TcpSocket.h"

namespace redoubt {

class EchoHandler : public ServerSession::Handler {
 public:
  void OnPacket(ServerSession& session, Packet& packet) override;
};

class GameServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;               // 0: any free port
    std::optional<uint32_t> seed;    // the handshake seed of every client; random per client when unset
    bool encode = false;             // also send the encrypted handshake packet
    size_t maxConnections = 256;     // clients served at once; more are closed as they arrive
    int idleSeconds = 60;            // a client silent this long is closed (0: never)
  };

  GameServer(Options options, ServerSession::Handler& handler);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  uint16_t port() const { return listener_.port(); }
  // Clients connected now, since the start, and turned away at the connection limit.
  size_t sessionCount() const;
  uint64_t acceptedCount() const { return accepted_.load(); }
  uint64_t refusedCount() const { return refused_.load(); }
  void Stop();

 private:
  struct Client {
    std::shared_ptr<ServerSession> session;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Serve(Client& client);
  void Reap();  // under mutex_

  Options options_;
  ServerSession::Handler& handler_;
  uint32_t mask_;
  int64_t maxFrame_;
  TcpListener listener_;
  mutable std::mutex mutex_;
  std::list<Client> clients_;
  bool stopping_ = false;
  std::atomic<uint64_t> accepted_{0};
  std::atomic<uint64_t> refused_{0};
  std::thread acceptThread_;
};

}  // namespace redoubt
