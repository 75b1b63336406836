/*
 * Opens a Lua panel after a held press and a password check, and lets template controls run Lua
 * texts of their own. Panel and bridges meet in RunPanelLua, which passes text to the game's
 * running Lua state. Each bridge adds a listener in OnEnable and keeps its id so that OnDisable
 * can remove it. The current panel sits in one static weak handle, set in Awake and cleared in
 * OnDestroy.
 */
#include "startup/GMPanel.h"

#include <cstdio>

#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "startup/GMPasswordCheck.h"

namespace redoubt {
namespace {

engine::Weak<GMPlugin>& Instance() {
  static engine::Weak<GMPlugin> instance;
  return instance;
}

// A server that exists but is not running counts as no state.
bind::LuaServer* GameState() {
  bind::LuaServer* lua = bind::LuaServer::Main();
  return lua && lua->running() ? lua : nullptr;
}

// A bridge's step: the control in the global `name`, then the text; skipped without a Lua state.
void RunWithGlobal(const std::string& name, engine::Object* control, const std::string& text) {
  bind::LuaServer* state = GameState();
  if (!state) return;
  // Set before the text runs, because the text finds its control through this global.
  state->SetGlobal(name, control);
  GMPlugin::RunPanelLua(text);
}

// Listens to `event` while the bridge is enabled: the id to remove on disable, -1 for none.
template <class Event, class F>
int Listen(const std::shared_ptr<Event>& event, F f) {
  return event ? event->AddListener(std::move(f)) : -1;
}
template <class Control>
void StopListening(Control* control, int& listener) {
  // The id is dropped below even when the control is already gone, so a later disable cannot
  // remove a listener by a stale id.
  if (control && listener >= 0) control->onValueChanged()->RemoveListenerById(listener);
  listener = -1;
}

}  // namespace

GMPlugin* GMPlugin::instance() { return Instance().get(); }

bool GMPlugin::RunPanelLua(const std::string& s) {
  bind::LuaServer* state = GameState();
  return state && state->RunString("module('gm_plugin',package.seeall)\r\n" + s, "gm_plugin");
}

std::string GMPlugin::LuaStringLiteral(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative, pass the `c < 0x20` test and
  // get escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Lua reads up to three decimal digits after the backslash, so all three are written:
          // byte 1 followed by the character 2 must be \0012, as \12 would be a line feed. Five
          // chars hold the backslash, the digits and the terminator.
          char code[5];
          std::snprintf(code, sizeof code, "\\%03d", c);
          out += code;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void GMPlugin::Awake() {
  Instance() = this;
  engine::AnnounceStaticChange();
  if (!root)
    if (engine::Transform* canvas = transform()->Find("Canvas")) root = canvas->gameObject();
  if (root) root->SetActive(false);
}

void GMPlugin::OnDestroy() {
  // A panel created later may have taken the handle over, and then it must stay.
  if (Instance().get() == this) {
    Instance() = nullptr;
    engine::AnnounceStaticChange();
  }
}

bool GMPlugin::shown() const { return root && root->activeSelf(); }

void GMPlugin::Update() {
  if (shown()) return;
  const double now = engine::Time::unscaledTime();
  if (engine::Input::MouseButtonDown(0)) {
    downTime = now;
    downPos = engine::Input::MousePosition();
  }
  // Tested before the release below, so a press that passes the limit in the very frame it ends
  // still opens the panel.
  if (downTime >= 0 && now - downTime > kHoldSeconds) {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    // Judged by where the press began, not where the finger is now. On a 1000 × 2000 screen a
    // press at (850, 1700) counts and one at (850, 1500) does not.
    if (w > 0 && h > 0 && downPos.x / w >= kCorner && downPos.y / h >= kCorner) {
      // Ends the timing, so one long press asks for the password once and not on every frame.
      downTime = -1;
      Show();
    }
  }
  if (engine::Input::MouseButtonUp(0)) downTime = -1;
}

void GMPlugin::Show() {
  // The password may be entered much later, when the panel could be destroyed; the weak handle
  // lets the callback notice that.
  engine::Weak<GMPlugin> self(this);
  GMPasswordCheck::instance()->CheckPassword([self] {
    GMPlugin* panel = self.get();
    if (!panel) return;
    if (panel->root) panel->root->SetActive(true);
    if (panel->alg) RunPanelLua(panel->alg->text());
  });
}

void GMPlugin::Hide() {
  if (root) root->SetActive(false);
}

void GMPlugin::OutputCallBackHandler(const std::string& s) {
  if (outPut) outPut->SetText(s);
}

void GMPlugin::Btn_DoLua() {
  if (input) RunPanelLua(input->text());
}

void GMPlugin::Btn_DoChat() {
  // Quoting keeps the typed text one string: say "hi" is sent as "say \"hi\"" and cannot end the
  // literal.
  if (input) RunPanelLua("Rpc:gm({gm = " + LuaStringLiteral(input->text()) + "})");
}

void GMPlugin::DoString(const std::string& s) { RunPanelLua(s); }

void GMPluginBtnAction::OnEnable() {
  button_ = gameObject()->GetComponent<engine::Button>();
  // `lua` is read at each click, so a text changed while enabled takes effect.
  if (button_) listener_ = Listen(button_->onClick(), [this] { GMPlugin::RunPanelLua(lua); });
}

void GMPluginBtnAction::OnDisable() {
  if (button_ && listener_ >= 0) button_->onClick()->RemoveListenerById(listener_);
  listener_ = -1;
}

void GMPluginDropdown::OnEnable() {
  if (!dropdown) return;
  // Runs before the listener is added, so a value that `luaInit` sets on the control does not
  // trigger `lua`.
  RunWithGlobal("gm_plugin_dropdown", dropdown.get(), luaInit);
  listener_ = Listen(dropdown->onValueChanged(), [this](int) { RunWithGlobal("gm_plugin_dropdown", dropdown.get(), lua); });
}

void GMPluginDropdown::OnDisable() { StopListening(dropdown.get(), listener_); }

void GMPluginInputAction::OnEnable() {
  if (!t) return;
  RunWithGlobal("gm_plugin_input", t.get(), luaInit);
  listener_ = Listen(t->onValueChanged(), [this](const std::string&) { RunWithGlobal("gm_plugin_input", t.get(), lua); });
}

void GMPluginInputAction::OnDisable() { StopListening(t.get(), listener_); }

void GMPluginToggleAction::OnEnable() {
  if (!t) return;
  RunWithGlobal(t->gameObject()->name(), t.get(), luaInit);
  listener_ = Listen(t->onValueChanged(), [this](bool on) {
    // The assignment lands in the "gm_plugin" module, where the next text reads it. If it fails,
    // `lua` is skipped and does not run with an old `value`.
    if (!GMPlugin::RunPanelLua(on ? "value=true" : "value=false")) return;
    RunWithGlobal(t->gameObject()->name(), t.get(), lua);
  });
}

void GMPluginToggleAction::OnDisable() { StopListening(t.get(), listener_); }

}  // namespace redoubt
