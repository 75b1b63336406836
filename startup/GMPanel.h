// The GM panel: game masters and testers open it by holding a finger for a second in the top-right
// corner of the screen; after the one-time password check (GMPasswordCheck) it shows its "Canvas" and
// runs Lua: its start-up text, lines typed into its input, GM chat commands, and the texts of the
// controls below. Every text runs in the Lua module "gm_plugin" (reading the globals), and nothing
// runs while the game has no Lua state.
//
// The control bridges are set up in templates: a button runs `lua` when clicked; a drop-down, an
// input field and a toggle run `luaInit` when enabled and `lua` on every change, with the control
// in a global ("gm_plugin_dropdown", "gm_plugin_input", a toggle under its object's name) and, for a
// toggle, `value` set to its state first.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TextAsset.h"
#include "engine/Weak.h"
#include "engine/text/Text.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"

namespace redoubt {

class GMPlugin : public engine::Component {
  REDOUBT_CLASS(GMPlugin, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::root>("root");
    d.template field<&Self::alg>("alg");
    d.template field<&Self::input>("input");
    d.template field<&Self::outPut>("outPut");
    d.template field<&Self::downPos>("downPos");
    d.template field<&Self::downTime>("downTime");
    d.template method<&Self::Show>("Show");
    d.template method<&Self::Hide>("Hide");
    d.template method<&Self::OutputCallBackHandler>("OutputCallBackHandler");
    d.template method<&Self::Btn_DoLua>("Btn_DoLua");
    d.template method<&Self::Btn_DoChat>("Btn_DoChat");
    d.template method<&Self::DoString>("DoString");
  }

  // How long a press must be held, and the corner (fractions of the screen from the bottom left) it
  // must be in.
  static constexpr double kHoldSeconds = 1.0;
  static constexpr float kCorner = 0.8f;

  engine::Weak<engine::GameObject> root;  // the visible panel: the child "Canvas" unless set
  std::shared_ptr<engine::TextAsset> alg;  // run every time the panel opens
  engine::Weak<engine::InputField> input;
  engine::Weak<engine::Text> outPut;
  engine::Vector2 downPos;
  double downTime = -1;  // unscaled time of the press being timed, -1 for none

  // The last panel created (null once it is gone).
  static GMPlugin* instance();

  // The password check, then the panel opens and runs `alg`.
  void Show();
  void Hide();
  void OutputCallBackHandler(const std::string& s);
  // Runs the input's text.
  void Btn_DoLua();
  // Sends the input's text as a GM command: Rpc:gm{gm = text}.
  void Btn_DoChat();
  void DoString(const std::string& s);

  // Runs Lua text in the module "gm_plugin" of the game's state; false without a state or on an
  // error (which the state reports).
  static bool RunPanelLua(const std::string& s);
  // `text` as a Lua string literal that no text can end early.
  static std::string LuaStringLiteral(const std::string& text);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool shown() const;
};

class GMPluginBtnAction : public engine::Component {
  REDOUBT_HOST_CLASS(GMPluginBtnAction, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::lua>("lua");
  }
  std::string lua;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Weak<engine::Button> button_;
  int listener_ = -1;
};

class GMPluginDropdown : public engine::Component {
  REDOUBT_HOST_CLASS(GMPluginDropdown, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::luaInit>("luaInit");
    d.template field<&Self::lua>("lua");
    d.template field<&Self::dropdown>("dropdown");
  }
  std::string luaInit, lua;
  engine::Weak<engine::Dropdown> dropdown;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = -1;
};

class GMPluginInputAction : public engine::Component {
  REDOUBT_HOST_CLASS(GMPluginInputAction, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::luaInit>("luaInit");
    d.template field<&Self::lua>("lua");
    d.template field<&Self::t>("t");
  }
  std::string luaInit, lua;
  engine::Weak<engine::InputField> t;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = -1;
};

class GMPluginToggleAction : public engine::Component {
  REDOUBT_HOST_CLASS(GMPluginToggleAction, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::luaInit>("luaInit");
    d.template field<&Self::lua>("lua");
    d.template field<&Self::t>("t");
  }
  std::string luaInit, lua;
  engine::Weak<engine::Toggle> t;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = -1;
};

}  // namespace redoubt
