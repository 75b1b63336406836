// The Lua debugging console as a scene service: the scripts start it, a debugging tool connects on
// 127.0.0.1 (see DebugConsole), each type-99 packet runs as Lua code in the main Lua state, and
// every line the state prints or reports as an error goes back to the tool as type 301. Other
// packet types go to `msgIn`.
//
// StartDebug listens only when the settings allow it ("lua_debugger", off by default).
//
// Threading: the console's threads only store the accepted socket and queue packets; the code runs,
// and `msgIn` is called, in Update on the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "net/DebugConsole.h"
#include "net/Packet.h"
#include "startup/ISington.h"

namespace redoubt {

class SLuaBreakPoint : public engine::Component, public ISington {
  REDOUBT_CLASS(SLuaBreakPoint, engine::Component)
 public:
  using PacketPtr = std::shared_ptr<Packet>;

  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template method<&Self::StartDebug>("StartDebug");
    d.template method<&Self::SingtonInit>("SingtonInit");
    d.template function<&Self::Write>("Write");
    d.template function<&Self::Read>("Read");
    d.template field<&Self::msgIn, engine::WriteOnly>("msgIn");
  }

  // The service in the scene registry, created on first use.
  static SLuaBreakPoint* instance();

  // Host-only: the port StartDebug listens on (tests move it; 0 takes any free port).
  static inline uint16_t port = DebugConsole::kDefaultPort;
  static constexpr bool hasDebugger = false;

  // Packets of types other than 99, on the frame loop.
  std::function<void(PacketPtr)> msgIn;

  void SingtonInit() override {}
  void StartDebug();
  // A packet of type `cmd` holding `s`, if a tool is connected.
  static void Write(int32_t cmd, const std::string& s);
  // Waits while nothing is queued and a tool is connected; the oldest packet, or nil without a tool.
  static PacketPtr Read();
  // A type-301 line, if a tool is connected.
  void LuaLog(std::string_view s);

  // Host-only, for tools and tests.
  bool listening() const { return console_ && console_->port() != 0; }
  uint16_t listeningPort() const { return console_ ? console_->port() : 0; }
  bool connected() const { return console_ && console_->connected(); }

  void Update() override;
  void OnDestroy() override;

 private:
  void Run(std::string_view code);
  void Unsubscribe();

  // Shared with the Lua state's output listeners, which may outlive this component.
  std::shared_ptr<DebugConsole> console_;
  // The Lua server whose output is forwarded (opaque here: "bind" must not clash with the socket call).
  const void* subscribed_ = nullptr;
  std::vector<int> listenerTokens_;
};

}  // namespace redoubt
