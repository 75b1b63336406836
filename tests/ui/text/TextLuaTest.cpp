// The text components as scripts reach them through the real binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "startup/HostClasses.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"
#include "ui/text/TText.h"

namespace {

class TextLuaTest : public ::testing::Test {
 protected:
  TextLuaTest() {
    redoubt::InstallHost();
    redoubt::InstallClassLists();
    test.Step();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  ~TextLuaTest() override { redoubt::TText::getValueFunc = nullptr; }
  void Ok(const std::string& code) { EXPECT_TRUE(lua->RunString(code, "=test")) << lua->lastError(); }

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
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
}

}  // namespace
