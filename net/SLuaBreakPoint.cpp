#include "net/SLuaBreakPoint.h"

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "startup/SingtonMng.h"

namespace redoubt {

using engine::Log;

namespace {

// The game's main Lua state, if the Lua host has one running.
bind::LuaServer* MainLua() {
  bind::LuaServer* lua = bind::LuaServer::Main();
  return lua && lua->running() ? lua : nullptr;
}

SLuaBreakPoint* Existing() { return SingtonMng::Contains<SLuaBreakPoint>() ? SLuaBreakPoint::instance() : nullptr; }

}  // namespace

SLuaBreakPoint* SLuaBreakPoint::instance() { return SingtonMng::GetMono<SLuaBreakPoint>(); }

void SLuaBreakPoint::StartDebug() {
  Log::Info("===========SLuaBreakPoint START=========");
  if (!console_) console_ = std::make_shared<DebugConsole>();
  if (!console_->Start(port)) return;  // off in the settings, or the port is taken: logged
  bind::LuaServer* lua = MainLua();
  if (!lua || lua == subscribed_) return;
  Unsubscribe();
  // The listeners hold the console, not this component: the Lua state may outlive it.
  auto forward = [console = console_](std::string_view line) { console->LuaLog(line); };
  listenerTokens_ = {lua->AddPrintListener(forward), lua->AddErrorListener(forward)};
  subscribed_ = lua;
}

void SLuaBreakPoint::Write(int32_t cmd, const std::string& s) {
  if (SLuaBreakPoint* self = Existing(); self && self->console_) self->console_->Write(cmd, s);
}

SLuaBreakPoint::PacketPtr SLuaBreakPoint::Read() {
  SLuaBreakPoint* self = Existing();
  return self && self->console_ ? self->console_->Read() : nullptr;
}

void SLuaBreakPoint::LuaLog(std::string_view s) {
  if (console_) console_->LuaLog(s);
}

void SLuaBreakPoint::Update() {
  if (!console_) return;
  PacketPtr p = console_->Step();
  if (!p) return;
  if (p->Type() != DebugConsole::kRunLua) {
    if (msgIn) msgIn(std::move(p));
    return;
  }
  std::string code;
  try {
    code = p->ReadString();
  } catch (const std::exception& e) {
    LuaLog(e.what());
    return;
  }
  Run(code);
}

void SLuaBreakPoint::Run(std::string_view code) {
  bind::LuaServer* lua = MainLua();
  if (!lua) return LuaLog("SLuaBreakPoint: no Lua state to run the code in");
  // The tool's own mistakes go back to the tool only: the game's error listeners never see them.
  if (!lua->RunStringUnreported(code, "=debugger")) LuaLog(lua->lastError());
}

void SLuaBreakPoint::Unsubscribe() {
  if (bind::LuaServer* lua = MainLua(); lua && lua == subscribed_)
    for (int token : listenerTokens_) lua->RemoveListener(token);
  listenerTokens_.clear();
  subscribed_ = nullptr;
}

void SLuaBreakPoint::OnDestroy() {
  Unsubscribe();
  if (console_) console_->Stop();
}

}  // namespace redoubt
