// Static properties that scripts keep as fields: every way the host's value can change reaches each
// Lua state, read-only stays read-only, destroyed objects read as nil.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/ClassList.h"
#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/StaticValue.h"
#include "tests/testkit/TestKit.h"

namespace {

// A plain object held per engine, as a loaded manifest is.
struct KeptConfig {
  REDOUBT_PLAIN_CLASS(KeptConfig)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::name>("name");
  }
  std::string name;
};

// A service-like component: the host sets and replaces `instance` and announces it.
class KeptService : public engine::Component {
  REDOUBT_CLASS(KeptService, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template property<&Self::config, nullptr, engine::Announced>("config");
    d.template staticField<&Self::level>("level");
    d.template staticField<&Self::limit>("limit");
    d.template staticField<&Self::asked>("asked");
    d.template method<&Self::Ping>("Ping");
  }
  static KeptService* instance() { return current.get(); }
  static KeptService* Make(const std::string& name) {
    auto* s = engine::GameObject::Create(name)->AddComponent<KeptService>();
    current = engine::Weak<KeptService>(s);
    engine::AnnounceStaticChange();
    return s;
  }
  int Ping() { return 1; }

  static const std::shared_ptr<KeptConfig>& config() { return engine::PerEngineInstance<KeptConfig>::Get(); }

  static inline engine::Weak<KeptService> current;
  static inline engine::StaticValue<int> level{1};
  static inline const int limit = 7;
  static inline int asked = 2;  // a plain variable: never kept, the host is asked every time
};

void InstallKeptClasses() {
  static const engine::ClassList list = bind::ClassListOf<KeptService, KeptConfig>("tests/kept");
  engine::ClassLists::Install(list);
}

class KeptStaticsTest : public ::testing::Test {
 protected:
  KeptStaticsTest() {
    InstallKeptClasses();
    KeptService::current = {};
    KeptService::level = 1;
    for (auto& lua : servers) {
      lua = std::make_unique<bind::LuaServer>();
      lua->Init();
    }
  }
  void Ok(const std::string& code, int server = 0) {
    EXPECT_TRUE(servers[server]->RunString(code, "=test")) << servers[server]->lastError();
  }
  std::string Fails(const std::string& code) {
    EXPECT_FALSE(servers[0]->RunString(code, "=test")) << "no error from: " << code;
    return servers[0]->lastError();
  }

  testkit::TestEngine engine;
  engine::LogCapture log;
  std::unique_ptr<bind::LuaServer> servers[2];
};

TEST_F(KeptStaticsTest, AnInstanceIsKeptAsAFieldAndFollowsEveryChange) {
  // Not there yet: nil, and nothing is kept.
  Ok("assert(KeptService.instance == nil and rawget(KeptService, 'instance') == nil)");
  KeptService* first = KeptService::Make("first");
  Ok("first = KeptService.instance; assert(first ~= nil and first:Ping() == 1)"
     "assert(rawequal(rawget(KeptService, 'instance'), first))");  // a plain field now
  // Replaced by the host: the next read gives the new one.
  KeptService::Make("second");
  Ok("local now = KeptService.instance; assert(now ~= nil and not rawequal(now, first))"
     "assert(now.gameObject.name == 'second')");
  // Destroyed, and the host's getter reports none: nil, not a stale object.
  engine::Object::DestroyImmediate(KeptService::instance()->gameObject());
  Ok("assert(rawequal(KeptService.instance, nil))");
  // Destroyed at the end of a frame: nil from the next read on.
  KeptService* third = KeptService::Make("third");
  Ok("assert(KeptService.instance.gameObject.name == 'third')");
  engine::Object::Destroy(third->gameObject());
  engine.Step();
  Ok("assert(rawequal(KeptService.instance, nil) and rawget(KeptService, 'instance') == nil)");
  (void)first;
}

TEST_F(KeptStaticsTest, EveryStateHearsOfTheChange) {
  KeptService::Make("a");
  Ok("assert(KeptService.instance.gameObject.name == 'a')", 0);
  Ok("assert(KeptService.instance.gameObject.name == 'a')", 1);
  KeptService::Make("b");
  Ok("assert(KeptService.instance.gameObject.name == 'b')", 0);
  Ok("assert(KeptService.instance.gameObject.name == 'b')", 1);
  servers[0].reset();  // a closed state is no longer reached
  KeptService::Make("c");
  Ok("assert(KeptService.instance.gameObject.name == 'c')", 1);
}

TEST_F(KeptStaticsTest, AScriptWritingAReadOnlyStaticIsUndoneAndReported) {
  KeptService::Make("svc");
  // Not kept yet: the type table refuses the write at once.
  EXPECT_NE(Fails("KeptService.instance = 5").find("KeptService.instance is read-only"), std::string::npos);
  EXPECT_NE(Fails("KeptService.limit = 5").find("KeptService.limit is read-only"), std::string::npos);
  // Kept: Lua lets the assignment through; at the end of the frame's updates it is undone, with an error.
  Ok("assert(KeptService.instance ~= nil and KeptService.limit == 7)");
  Ok("KeptService.instance = 5; KeptService.limit = nil");
  engine.Step();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "KeptService.instance is read-only: a script assigned it"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "KeptService.limit is read-only: a script assigned it"));
  Ok("assert(KeptService.instance.gameObject.name == 'svc' and KeptService.limit == 7)");
  // Untouched fields are not reported.
  log.Clear();
  engine.Step();
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "read-only"));
}

TEST_F(KeptStaticsTest, WritableStaticValuesReachTheHostBothWays) {
  Ok("assert(KeptService.level == 1)");
  Ok("KeptService.level = 5");
  EXPECT_EQ(KeptService::level.get(), 5);  // at once, not at a frame boundary
  KeptService::level = 9;                 // the host's assignment announces itself
  Ok("assert(KeptService.level == 9 and rawget(KeptService, 'level') == nil)");
  EXPECT_NE(Fails("KeptService.level = 'x'").find("number expected"), std::string::npos);
  EXPECT_EQ(KeptService::level.get(), 9);
  // A plain static variable is asked every time, so a change behind Lua's back is seen too.
  Ok("assert(KeptService.asked == 2)");
  KeptService::asked = 3;
  Ok("assert(KeptService.asked == 3)");
  KeptService::asked = 2;
  // Unknown names are still errors.
  EXPECT_NE(Fails("local x = KeptService.nothing").find("KeptService has no member 'nothing'"), std::string::npos);
}

TEST_F(KeptStaticsTest, TheFramesTimeAndTheScreenSizeAreKeptAndFreshEveryFrame) {
  engine.Step();
  Ok("f0, t0 = Time.frameCount, Time.time;"
     "assert(rawget(Time, 'frameCount') == f0 and rawget(Time, 'deltaTime') == nil);"  // kept once read
     "assert(math.abs(Time.deltaTime - 1 / 60) < 1e-9 and rawget(Time, 'deltaTime') ~= nil)");
  engine.Step();
  Ok("assert(Time.frameCount == f0 + 1 and math.abs(Time.time - t0 - 1 / 60) < 1e-9)");
  // The scale is writable: a script's write reaches the host at once, the host's is seen next read.
  Ok("Time.timeScale = 0.5; assert(Time.timeScale == 0.5)");
  EXPECT_EQ(engine::Time::timeScale(), 0.5);
  engine.Step();
  Ok("assert(math.abs(Time.deltaTime - 1 / 120) < 1e-9 and math.abs(Time.unscaledDeltaTime - 1 / 60) < 1e-9)");
  engine::Time::SetTimeScale(1);
  Ok("assert(Time.timeScale == 1)");
  // The real time runs on between frames: never kept.
  Ok("local r = Time.realtimeSinceStartup; assert(rawget(Time, 'realtimeSinceStartup') == nil)");
  const int width = engine::Screen::width(), height = engine::Screen::height();
  engine::Screen::SetSize(640, 480);
  Ok("assert(Screen.width == 640 and Screen.height == 480)");
  engine::Screen::SetSize(1280, 720);
  Ok("assert(Screen.width == 1280 and Screen.height == 720)");
  engine::Screen::SetSize(width, height);
}

std::shared_ptr<KeptConfig> ConfigNamed(std::string name) {
  auto config = std::make_shared<KeptConfig>();
  config->name = std::move(name);
  return config;
}

TEST(KeptStaticsEnginesTest, PerEngineValuesStartOverWithANewEngine) {
  InstallKeptClasses();
  engine::LogCapture log;
  bind::LuaServer lua;
  lua.Init();
  auto check = [&](const std::string& code) { EXPECT_TRUE(lua.RunString(code, "=test")) << lua.lastError(); };
  {
    testkit::TestEngine first;
    engine::PerEngineInstance<KeptConfig>::Set(ConfigNamed("one"));
    check("assert(KeptService.config.name == 'one' and rawget(KeptService, 'config') ~= nil)");
  }
  check("assert(KeptService.config == nil)");  // no engine, no instance
  testkit::TestEngine second;
  check("assert(KeptService.config == nil)");
  engine::PerEngineInstance<KeptConfig>::Set(ConfigNamed("two"));
  check("assert(KeptService.config.name == 'two')");
}

}  // namespace
