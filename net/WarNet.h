// The scripts' door to the game server: a scene service that owns at most one connection, tries a
// list of hosts in turn, and hands what the connection reports from its threads to the scripts on the
// frame loop — at most 3 events, then at most 3 packets, per frame.
//
// With `isEncode` the server's first enciphered packet (type 0, one uint32) is the encrypted handshake:
// it is kept from the scripts and turns into CONNECT; any other type logs "Encrypt Shake Error",
// queues CONNECT_ERROR and the next packet is taken as the handshake again. Each Connect starts with
// the handshake flag cleared, so every connection reports CONNECT after its own handshake packet.
//
// Threading: the connection's handlers run on its worker threads and only append to the two locked
// queues, or start the next host on the failing thread. A new Connect, Clear or the service's
// destruction silences the old connection's handlers (under the attempt's lock, so no event slips
// through afterwards); events already queued are still delivered. Everything scripts see happens in
// Update, on the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "net/ConnectionProxy.h"
#include "net/NetEventType.h"
#include "net/Packet.h"
#include "net/SyncQueue.h"
#include "startup/ISington.h"

namespace redoubt {

class WarNet : public engine::Component, public ISington {
  REDOUBT_CLASS(WarNet, engine::Component)
 public:
  using PacketPtr = std::shared_ptr<Packet>;
  using ConnectOne = void (WarNet::*)(const std::string&, int32_t, bool);
  using ConnectList = void (WarNet::*)(const std::vector<std::string>&, int32_t, bool);

  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template method<&Self::SingtonInit>("SingtonInit");
    d.template overloads<static_cast<ConnectOne>(&Self::Connect), static_cast<ConnectList>(&Self::Connect)>("Connect");
    d.template method<&Self::Send>("Send");
    d.template method<&Self::Close>("Close");
    d.template field<&Self::onNetEvent, engine::WriteOnly>("onNetEvent");
    d.template field<&Self::onReceivePacketEvent, engine::WriteOnly>("onReceivePacketEvent");
    d.template staticField<&Self::noNet>("noNet");
  }

  // The service in the scene registry, created on first use.
  static WarNet* instance();

  std::function<void(NetEventType)> onNetEvent;
  std::function<void(PacketPtr)> onReceivePacketEvent;
  // When true, Update delivers nothing and the queues grow.
  static inline engine::StaticValue<bool> noNet{false};

  void SingtonInit() override;
  void Connect(const std::string& host, int32_t port, bool isEncode);
  // Tries the hosts in order; throws std::out_of_range for an empty list (after dropping the old
  // connection).
  void Connect(const std::vector<std::string>& host, int32_t port, bool isEncode);
  // Hands the packet to the connection; nothing without one.
  void Send(PacketPtr p);
  // Ends the connection: CLOSE, or while connecting a failure of the current host.
  void Close();
  // Host-only: closes and forgets the connection without any further event.
  void Clear();

  // Host-only, for tools and tests.
  size_t QueuedEvents() const;
  size_t QueuedPackets() const;
  std::shared_ptr<ConnectionProxy> connection() const { return cp_; }

  void Update() override;
  void OnDestroy() override;

 private:
  struct Inbox {
    SyncQueue<NetEventType> eventQueue;
    SyncQueue<PacketPtr> packetQueue;
  };
  struct Attempt;
  static void Wire(const std::shared_ptr<Attempt>& attempt, ConnectionProxy& cp);

  std::shared_ptr<Inbox> inbox_;
  std::shared_ptr<Attempt> attempt_;
  std::shared_ptr<ConnectionProxy> cp_;
};

}  // namespace redoubt
