/*
 * Serves one enciphered connection from the accepting side. Outgoing frames pass through
 * SendFrame, which adds the length, enciphers and writes under one lock; Run loops on the calling
 * thread, deciphers each frame and hands it to the handler. Each direction advances its own
 * keystream, byte for byte with the peer. SendHandshake goes before other sends, since the peer
 * needs the plain seed first.
 */
#include "net/ServerSession.h"

#include <stdexcept>

#include "net/StreamReader.h"

namespace redoubt {
namespace {

void PutBigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

ServerSession::ServerSession(std::shared_ptr<TcpSocket> socket, uint32_t seed, uint32_t mask, int64_t maxFrame)
    : socket_(std::move(socket)), peer_(socket_->PeerName()), seed_(seed), maxFrame_(maxFrame) {
  Pike::ctx_init(seed, receiveContext_, mask);
  Pike::ctx_init(seed, sendContext_, mask);
}

void ServerSession::SendHandshake(bool encode) {
  uint8_t handshake[12];
  PutBigEndian(handshake, 8);
  PutBigEndian(handshake + 4, 0);
  PutBigEndian(handshake + 8, seed_);
  {
    // Released before the Send below, because SendFrame locks this same non-recursive mutex.
    std::lock_guard lock(sendMutex_);
    socket_->WriteAll(handshake);
  }
  if (encode) {
    uint8_t payload[4];
    PutBigEndian(payload, seed_ ^ 0x5a5a5a5au);  // the client reads and ignores it
    Send(0, payload);
  }
}

void ServerSession::Run(Handler& handler) {
  std::string why = "the peer closed the connection";
  try {
    handler.OnConnect(*this);
    uint8_t header[4];
    engine::Bytes body;
    StreamReader stream(*socket_);
    for (;;) {
      if (!stream.ReadFull(header, 4)) break;
      Pike::ctx_encode(receiveContext_, header, 4);
      auto length = static_cast<int32_t>((uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                                         (uint32_t{header[2]} << 8) | header[3]);
      // Checked before the body is read: a length with its top bit set is negative here and is
      // refused, instead of becoming a huge size_t.
      if (length < 4 || length > maxFrame_) {
        why = "bad frame length " + std::to_string(length);
        break;
      }
      if (!stream.ReadFullGrowing(body, static_cast<size_t>(length))) {
        why = "the peer closed the connection inside a frame";
        break;
      }
      Pike::ctx_encode(receiveContext_, body.data(), length);
      Packet packet;
      // The body buffer keeps the size of the largest frame so far, so the current length must be
      // passed along.
      packet.Set(length, body, 0);
      ++received_;
      handler.OnPacket(*this, packet);
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  Close();
  handler.OnClose(*this, why);
}

void ServerSession::SendFrame(engine::ByteView body) {
  if (body.size() < 4 || body.size() > INT32_MAX - 4) throw std::length_error("a frame body holds a type and at most 2^31 bytes");
  // Held until the write ends, so that frames reach the wire in the order in which they took
  // keystream.
  std::lock_guard lock(sendMutex_);
  sendBuffer_.resize(body.size() + 4);
  PutBigEndian(sendBuffer_.data(), static_cast<uint32_t>(body.size()));
  std::copy(body.begin(), body.end(), sendBuffer_.begin() + 4);
  Pike::ctx_encode(sendContext_, sendBuffer_);
  socket_->WriteAll(sendBuffer_);
}

void ServerSession::Send(int32_t type, engine::ByteView payload) {
  engine::Bytes body(4 + payload.size());
  PutBigEndian(body.data(), static_cast<uint32_t>(type));
  std::copy(payload.begin(), payload.end(), body.begin() + 4);
  SendFrame(body);
}

void ServerSession::Send(Packet& packet) {
  packet.Finish();
  // Skips the packet's own length, since SendFrame writes one: with 6 payload bytes Size is 10,
  // and bytes 4 to 13 are passed on.
  SendFrame(engine::ByteView(packet.GetBytes()).subspan(4, static_cast<size_t>(packet.Size())));
}

void ServerSession::Close() noexcept { socket_->Shutdown(); }

}  // namespace redoubt
