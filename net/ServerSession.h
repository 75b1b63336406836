// The server's side of the game protocol on one connected socket, for the reference server and the
// debugging tool: it sends the 12-byte plain handshake with its seed, then reads and writes Pike-
// enciphered frames (length = 4 + payload, type, payload), one keystream per direction.
//
// Threading: Run reads on the calling thread; Send may be called from any thread (writes are
// serialised); Close may be called from any thread and makes Run return.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/Bytes.h"
#include "net/Packet.h"
#include "net/Pike.h"
#include "net/TcpSocket.h"

namespace redoubt {

class ServerSession : public std::enable_shared_from_this<ServerSession> {
 public:
  // What a server does with a client. One handler may serve many sessions on their own threads at
  // once; the calls for one session come in order from its reading thread.
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual void OnConnect(ServerSession& /*session*/) {}
    // `packet` is positioned at its first payload byte.
    virtual void OnPacket(ServerSession& session, Packet& packet) = 0;
    virtual void OnClose(ServerSession& /*session*/, const std::string& /*why*/) {}
  };

  ServerSession(std::shared_ptr<TcpSocket> socket, uint32_t seed, uint32_t mask, int64_t maxFrame);

  // The plain handshake; with `encode` also the encrypted handshake packet (type 0, one uint32).
  void SendHandshake(bool encode);
  // Reads frames until the peer leaves, a frame is broken or Close is called; the handler hears of
  // each packet, then of the end (with its reason).
  void Run(Handler& handler);
  // One frame whose body (type, then payload) is `body`.
  void SendFrame(engine::ByteView body);
  void Send(int32_t type, engine::ByteView payload);
  // An outgoing packet as the client sends one: Finish, then its frame.
  void Send(Packet& packet);
  void Close() noexcept;

  const std::string& peer() const { return peer_; }
  uint32_t seed() const { return seed_; }
  uint64_t packetsReceived() const { return received_.load(); }

 private:
  std::shared_ptr<TcpSocket> socket_;
  std::string peer_;
  uint32_t seed_;
  int64_t maxFrame_;
  Pike::Ctx receiveContext_;  // the reading thread's only
  std::mutex sendMutex_;
  Pike::Ctx sendContext_;
  engine::Bytes sendBuffer_;
  std::atomic<uint64_t> received_{0};
};

}  // namespace redoubt
