// The text components as scripts reach them through the real binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/LuaServer.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/Log.h"
#include "startup/HostClasses.h"
#include "startup/HostSetup.h"
#include "tests/engine/text/TestFonts.h"
#include "tests/testkit/TestKit.h"
#include "ui/text/TText.h"
#include "ui/text/UrlText.h"

namespace {

// Runs Lua chunks and C++ calls against the same live text components, to check that the script
// binding reaches the real objects. The constructor installs the host and the class lists and
// steps the engine once before it creates and initialises the Lua server. Tests send their chunks
// through Ok, which turns a failed Lua assert into a test failure carrying the server's last
// error. Globals set by one chunk stay readable in the next, which is how the click test collects
// its result.
class TextLuaTest : public ::testing::Test {
 protected:
  TextLuaTest() {
    redoubt::InstallHost();
    redoubt::InstallClassLists();
    test.Step();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  // getValueFunc is static and a script may have put a Lua function in it. This body runs before
  // the members are destroyed, so the function is dropped while its Lua server still exists.
  ~TextLuaTest() override { redoubt::TText::getValueFunc = nullptr; }
  void Ok(const std::string& code) { EXPECT_TRUE(lua->RunString(code, "=test")) << lua->lastError(); }

  // Declared first and so destroyed last: the Lua server goes before the engine whose objects its
  // scripts hold.
  testkit::TestEngine test;
  engine::LogCapture log;
  std::unique_ptr<bind::LuaServer> lua;
};

TEST_F(TextLuaTest, ScriptsDriveTextsStylesAndTheTypewriter) {
  Ok(R"LUA(
    local go = GameObject("label")
    local t = go:AddComponent(TText)
    t.text = "abc1"
    t:GMHide(true)
    assert(t.enabled == false, "hidden")
    t:GMHide(false)
    t.colorType = TTextColorType.Gradient
    assert(t.colorType == 1 and TTextColorType.Single == 0)
    t.isUnderLine = true
    t.outLineDistance = Vector2(2, 2)
    assert(t.isUnderLine and t.outLineDistance.x == 2)
    TText.getValueFunc = function(key) return "<" .. key .. ">" end
    t.isUseMultiLanguage = true
    t.languageKey = "title"
    t:SetLocalLanguage()
    assert(t.text == "<title>", t.text)
    t:TweenIntWithFormat("{0}%", 0, 10, 1)
    assert(t.text == "0%", t.text)
    t:TweenInt(5, 9, 0)
    assert(t.text == "9", t.text)
    assert(t.sdfFont == nil and t.forceDynamic == false)
    t.forceDynamic = true
    assert(t.fontStyleID == -1 and t.colorStyleID == -1)
    local vh = MeshBuilder()
    t:ApplyLine(vh, 1, Color(1, 0, 0, 1), 0.5)  -- an empty mesh gets no lines
    assert(vh.currentVertCount == 0)

    -- No style manager loaded: silent, and white.
    TTextStyleManager.SetStyle(1, t)
    TTextStyleManager.SetColor(1, t)
    local c = TTextStyleManager.GetColor(3)
    assert(c.r == 1 and c.g == 1 and c.b == 1 and c.a == 1)
    assert(TTextStyleManager.instance == nil)

    local w = go:AddComponent(TypewriterEffect)
    assert(w.mLabel == t)
    finished = false
    w.onFinish = function() finished = true end
    w:SetFullTextWithTime("hey", 0)
    w:Restart()
    assert(t.text == "hey" and finished and not w.isActive)
    w.charsPerSecond = 30
    assert(w.charsPerSecond == 30)
  )LUA");
  // The capture starts before the constructor body, so errors logged while the host is installed
  // count here too.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
}

// A script's OnClick hears a link clicked by mouse input fed frame by frame.
TEST_F(TextLuaTest, AScriptsOnClickHearsAClickedLink) {
  using namespace engine;
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->AddComponent<Canvas>();
  GameObject* go = GameObject::Create("link", true);
  go->transform()->SetParent(canvas->transform(), false);
  go->rectTransform()->SetSizeDelta({300, 60});
  auto* t = go->AddComponent<redoubt::UrlText>();
  t->SetFont(textfixture::LatinWithCjk());
  t->SetFontSize(20);
  t->SetText("go to <url=shop>the shop</url>");
  Ok(R"LUA(
    clicked = {}
    local t = GameObject.Find("link"):GetComponent(UrlText)
    t.OnClick = function(value) clicked[#clicked + 1] = value end
  )LUA");
  // The link's rectangles are read only after a frame has laid the text out.
  test.Step();
  ASSERT_EQ(t->entries.size(), 1u);
  // The rectangle is in the text's own space, while the mouse is fed a position on the screen.
  const Vector2 at = go->transform()->TransformPoint({t->entries[0].Rects[0].center().x, t->entries[0].Rects[0].center().y, 0}).xy();
  Input& in = test.engine().input();
  in.FeedMouse(at);
  in.FeedMouseButton(0, true);
  // Press and release each get their own frame, so the event system sees two separate changes.
  test.Step();
  in.FeedMouseButton(0, false);
  test.Step();
  Ok(R"LUA(assert(#clicked == 1 and clicked[1] == "shop", tostring(clicked[1])))LUA");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "shop"));
}

}  // namespace
