// The GM panel: the hold in the top-right corner, the one-time password lock, and the Lua it runs
// (its start-up text, typed lines, chat commands and the control bridges) inside the module gm_plugin.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/TextAsset.h"
#include "engine/Transform.h"
#include "resources/MiniSQL.h"
#include "startup/BootScene.h"
#include "startup/GMPanel.h"
#include "startup/GMPasswordCheck.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {

class GMPanelTest : public ::testing::Test {
 protected:
  // The classes are installed before the Lua state is initialised, which exports them. The info is
  // saved before it is changed, and MiniSQL is reset once the path is the temporary folder.
  void SetUp() override {
    testkit::UseDevSettings();
    redoubt::InstallGame();
    saved_ = engine::Application::info();
    engine::Application::info().persistentDataPath = data_.path();
    engine::Application::info().platform = "linux";
    MiniSQL::ResetForDataFolderChange();
    // Makes fractions easy to follow: (0.85, 0.90) is pixel (850, 1800), with rows counted from
    // the bottom.
    engine::Screen::SetSize(1000, 2000);
    lua.Init();
    // The panel is never handed this server, so it has to be the main one for the panel's texts to
    // run in it.
    lua.BecomeMain();
  }
  // Runs while the engine and the temporary folder still exist, as members are destroyed only
  // afterwards. One test has already closed Lua by then, so Close is called a second time there.
  void TearDown() override {
    lua.Close();
    MiniSQL::ResetForDataFolderChange();
    engine::Application::info() = saved_;
  }
  // A panel with its "Canvas" and a start-up text that counts openings.
  GMPlugin* Panel() {
    auto* go = engine::GameObject::Create("GMPlugin");
    // The child is attached before the component is added, because the panel looks for "Canvas" by
    // name when it becomes active.
    engine::GameObject::Create("Canvas")->transform()->SetParent(go->transform(), false);
    auto* panel = go->AddComponent<GMPlugin>();
    // The "or 0" lets the first run start from an unset variable, so the value is the number of
    // openings.
    const std::string start = "opened = (opened or 0) + 1";
    panel->alg = std::make_shared<engine::TextAsset>("gm_start", engine::Bytes(start.begin(), start.end()));
    return panel;
  }
  // Presses at (x, y) of the screen's fractions, holds for `seconds`, releases.
  void Hold(float x, float y, double seconds) {
    auto& input = test.engine().input();
    input.FeedMouse({x * static_cast<float>(engine::Screen::width()), y * static_cast<float>(engine::Screen::height())});
    input.FeedMouseButton(0, true);
    // One frame more than the time takes at 60 frames a second: 0.5 s gives 31 steps and 1.2 s
    // gives 73. The release then gets a frame of its own.
    test.Step(static_cast<int>(seconds * 60) + 1);
    input.FeedMouseButton(0, false);
    test.Step();
  }
  // Stores the expression in a global and reads it back. The chunk runs outside the module, so
  // callers write the gm_plugin prefix. lua_tonumber turns nil and booleans into 0, which is why
  // truth values are passed as "and 1 or 0".
  double Number(const std::string& expression) {
    lua_State* L = lua.state();
    EXPECT_TRUE(lua.RunString("surface_probe = " + expression, "probe")) << lua.lastError();
    lua_getglobal(L, "surface_probe");
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  // Members are destroyed in reverse order, so the engine outlives the Lua server and the
  // temporary folder.
  testkit::TestEngine test;
  testkit::TempDir data_;
  engine::ApplicationInfo saved_;
  bind::LuaServer lua;
};

TEST_F(GMPanelTest, AHoldInTheTopRightCornerOpensThePanel) {
  // Each failing case changes one thing from the first: x, the duration, or y (there with a longer
  // hold). The limits therefore lie between 0.75 and 0.85 across, 0.70 and 0.90 up, and 0.5 and
  // 1.2 s.
  struct Case {
    float x, y;
    double seconds;
    bool opens;
  } cases[] = {{0.85f, 0.90f, 1.2, true}, {0.75f, 0.90f, 1.2, false}, {0.85f, 0.90f, 0.5, false}, {0.85f, 0.70f, 1.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " for " << c.seconds << " s");
    GMPlugin* panel = Panel();
    engine::GameObject* canvas = panel->root.get();
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->activeSelf()) << "hidden when first active";
    // The Lua state is shared by all cases, so the count is cleared for each; the guard covers a
    // module that does not exist yet.
    lua.RunString("if gm_plugin then gm_plugin.opened = nil end", "reset");
    Hold(c.x, c.y, c.seconds);
    EXPECT_EQ(canvas->activeSelf(), c.opens);
    EXPECT_EQ(Number("gm_plugin.opened or 0"), c.opens ? 1 : 0) << "the start-up text runs in gm_plugin on opening";
    // -1 means that no press is being timed, also after a hold that opened the panel.
    EXPECT_EQ(panel->downTime, -1);
    // Removed at once, so that the next case's hold is not also seen by this panel.
    engine::Object::DestroyImmediate(panel->gameObject());
  }
}

TEST_F(GMPanelTest, OnAPhoneThePasswordUnlocksTheDeviceOnce) {
  // The platform decides whether Show asks for the password; under "linux", as set up for the
  // other tests, the panel opens directly.
  engine::Application::info().platform = "android";
  GMPlugin* panel = Panel();
  GMPasswordCheck* lock = GMPasswordCheck::instance();
  panel->Show();
  EXPECT_TRUE(lock->isShow());
  EXPECT_FALSE(panel->root->activeSelf());
  // First a correct beginning that is too short, then the full length with a wrong last character;
  // neither may unlock.
  lock->SetInputText("2718281");
  lock->SetInputText("27182819");
  EXPECT_TRUE(lock->isShow()) << "a wrong text does nothing";
  EXPECT_FALSE(panel->root->activeSelf());
  lock->SetInputText("27182818");
  EXPECT_FALSE(lock->isShow());
  EXPECT_TRUE(panel->root->activeSelf());
  EXPECT_EQ(Number("gm_plugin.opened"), 1);

  // Kept on the device: a later opening, also after the tables are read again, skips the lock.
  MiniSQL::ResetForDataFolderChange();
  // Hidden first, so that the next Show is a real opening and brings the count to 2.
  panel->Hide();
  panel->Show();
  EXPECT_FALSE(lock->isShow());
  EXPECT_TRUE(panel->root->activeSelf());
  EXPECT_EQ((*MiniSQL::GetTable(GMPasswordCheck::kTable))["is_check"], "true");

  // Closing the lock runs nothing.
  MiniSQL::DeleteTable(GMPasswordCheck::kTable);
  MiniSQL::ResetForDataFolderChange();
  panel->Hide();
  panel->Show();
  ASSERT_TRUE(lock->isShow());
  lock->Close();
  // The right password after Close must not reach the callback given to the earlier Show, so the
  // count stays at 2.
  lock->SetInputText("27182818");
  EXPECT_FALSE(panel->root->activeSelf());
  EXPECT_EQ(Number("gm_plugin.opened"), 2);
}

TEST_F(GMPanelTest, TypedLinesAndChatCommandsRunInTheModule) {
  GMPlugin* panel = Panel();
  auto* field = engine::GameObject::Create("Input")->AddComponent<engine::InputField>();
  panel->input = field;
  field->SetText("typed = 7");
  panel->Btn_DoLua();
  EXPECT_EQ(Number("gm_plugin.typed"), 7);
  EXPECT_EQ(Number("typed == nil and 1 or 0"), 1) << "the module keeps what the panel sets";

  // Holds what would break or change inside a quoted Lua string: quotes, a backslash, both
  // line-end characters and the closing brackets of a long string. The text must arrive byte for
  // byte.
  const std::string command = "give \"gold\" \\ 100\nnow\r]]";
  // A small receiver in place of the game's Rpc keeps the text it is given.
  ASSERT_TRUE(lua.RunString("Rpc = {} function Rpc:gm(t) received = t.gm end", "rpc"));
  field->SetText(command);
  panel->Btn_DoChat();
  lua_State* L = lua.state();
  lua_getglobal(L, "gm_plugin");
  // lua_getfield honours metamethods, so a value the module only inherits from the globals is
  // found too.
  lua_getfield(L, -1, "received");
  EXPECT_EQ(lua_isstring(L, -1) ? std::string(lua_tostring(L, -1)) : "(none)", command);
  // Takes off both the module and the field, leaving the stack as it was.
  lua_pop(L, 2);

  ASSERT_TRUE(lua.RunString("GMPlugin.instance:DoString('fromScript = 3')", "script")) << lua.lastError();
  EXPECT_EQ(Number("gm_plugin.fromScript"), 3);
}

TEST_F(GMPanelTest, ControlsRunTheirTextsWithTheControlInAGlobal) {
  auto* go = engine::GameObject::Create("controls");
  // Kept inactive while the references and texts are filled in, because the bridges run their
  // start-up texts on becoming active.
  go->SetActive(false);
  auto* toggle = go->AddComponent<engine::Toggle>();
  // A known start of off makes the later SetIsOn(true) a real change that notifies.
  toggle->SetIsOnWithoutNotify(false);
  auto* toggleAction = go->AddComponent<GMPluginToggleAction>();
  toggleAction->t = toggle;
  // Looks for a global with the object's own name, "controls", which must be set before this text
  // runs.
  toggleAction->luaInit = "initSeen = controls ~= nil";
  toggleAction->lua = "seen = value";
  auto* dropdown = go->AddComponent<engine::Dropdown>();
  dropdown->AddOptions({"a", "b", "c"});
  auto* dropdownAction = go->AddComponent<GMPluginDropdown>();
  dropdownAction->dropdown = dropdown;
  dropdownAction->luaInit = "dropInit = gm_plugin_dropdown.value";
  dropdownAction->lua = "dropValue = gm_plugin_dropdown.value";
  auto* button = go->AddComponent<engine::Button>();
  // Gets no reference, unlike the other two bridges: it listens to the button on its own object.
  go->AddComponent<GMPluginBtnAction>()->lua = "clicks = (clicks or 0) + 1";
  go->SetActive(true);

  EXPECT_EQ(Number("gm_plugin.initSeen and 1 or 0"), 1);
  toggle->SetIsOn(true);
  EXPECT_EQ(Number("gm_plugin.seen and 1 or 0"), 1) << "value= runs first, so the script reads it";
  toggle->SetIsOn(false);
  // Compared with false outright, since an unset variable would also count as untrue.
  EXPECT_EQ(Number("gm_plugin.seen == false and 1 or 0"), 1);
  EXPECT_EQ(Number("gm_plugin.dropInit"), 0);
  // Options count from 0, so this picks "c".
  dropdown->SetValue(2);
  EXPECT_EQ(Number("gm_plugin.dropValue"), 2);
  button->onClick()->Invoke();
  EXPECT_EQ(Number("gm_plugin.clicks"), 1);

  // Disabled bridges stop listening; without a Lua state nothing runs and nothing fails.
  go->SetActive(false);
  button->onClick()->Invoke();
  EXPECT_EQ(Number("gm_plugin.clicks"), 1);
  lua.Close();
  go->SetActive(true);
  // The toggle was last off, so this does notify the bridge; the closing calls pass simply by
  // returning.
  toggle->SetIsOn(true);
  button->onClick()->Invoke();
}

// A panel authored as a template: the bridges find their controls through references, and the panel
// its "Canvas" by name.
TEST_F(GMPanelTest, APanelTemplateWiresItsControls) {
  std::string error;
  // "ref" values name another node's "id", so the panel and the bridge both point at the field on
  // "Line". That node sits under "Canvas", which the panel hides, so the bridge stays inactive
  // until Show.
  auto tmpl = engine::ObjectTemplate::Parse(R"({"format":"redoubt-template","version":1,"root":{
      "name":"GM","components":[{"class":"GMPlugin","values":{"input":{"ref":"field"},"downTime":-1}}],
      "children":[{"name":"Canvas","children":[
        {"name":"Line","id":"field","components":[{"class":"InputField"},
          {"class":"GMPluginInputAction","values":{"t":{"ref":"field"},"luaInit":"inputs = 0",
                                                   "lua":"inputs = inputs + 1 typed = gm_plugin_input.text"}}]}]}]}})",
                                            "gm", {}, &error);
  ASSERT_TRUE(tmpl) << error;
  engine::GameObject* go = tmpl->Instantiate();
  ASSERT_TRUE(go);
  auto* panel = go->GetComponent<GMPlugin>();
  ASSERT_TRUE(panel && panel->root && panel->input);
  EXPECT_EQ(panel->root->name(), "Canvas");
  EXPECT_FALSE(panel->root->activeSelf());
  panel->Show();
  EXPECT_TRUE(panel->root->activeSelf());
  EXPECT_EQ(Number("gm_plugin.inputs"), 0) << "the bridge's start-up text ran when its object became active";
  // One change of text runs the bridge's text once, raising inputs from 0 to 1.
  panel->input->SetText("abc");
  EXPECT_EQ(Number("gm_plugin.inputs"), 1);
  // Checked inside Lua because Number can only bring back numbers.
  ASSERT_TRUE(lua.RunString("assert(gm_plugin.typed == 'abc')", "typed")) << lua.lastError();
}

}  // namespace
}  // namespace redoubt
