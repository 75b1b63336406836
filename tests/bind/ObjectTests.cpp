// Engine objects and plain host classes as scripts see them.
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/RawImage.h"
#include "tests/bind/BindTest.h"

using ObjectTest = BindTest;

// Scripts create, use, misuse and destroy host objects here, and the tests check identity,
// lifetime, inheritance and the exact error text. Most run a chunk through Ok or Fails and may
// then look at the same state from C++; whatever a later chunk needs is a Lua global, because
// locals end with their chunk. A destroyed object turns null even while Lua still refers to it,
// whereas textures and parcels stay alive as long as Lua or the host holds them. The last test
// builds its own server, since the fixture's is already initialised with the default options.
TEST_F(ObjectTest, ScriptsMakeFindAndDestroyObjects) {
  Ok(R"LUA(
    local go = GameObject("hero")
    assert(go.name == "hero")
    assert(GameObject.Find("hero") == go)
    local p = go:AddComponent(Probe)
    assert(tostring(p) == "hero (Probe)")
    assert(go:GetComponent(Probe) == p)
    assert(go:GetComponent("Probe") == p)
    assert(go:GetComponent(ProbeRoot) == p, "a base class finds the derived component")
    assert(p.gameObject == go and p.transform == go.transform)
    go:SetActive(false)
    assert(go.activeSelf == false and GameObject.Find("hero") == nil)
    go:SetActive(true)
    Object.Destroy(go)
    hero = go
  )LUA");
  // Object.Destroy takes effect at the end of the frame, so hero is tested only after a step.
  engine.Step();
  Ok("assert(IsNull(hero) and IsNull(nil) and not IsNull(Vector3.zero))");
}

// rawequal bypasses the __eq metamethod, so these checks prove that the very same Lua value comes
// back, not merely an equal wrapper. The identity must also survive a collection while the script
// holds the object.
TEST_F(ObjectTest, OneUserdataPerObject) {
  Ok(R"LUA(
    local go = GameObject("one")
    local t = go.transform
    assert(rawequal(t, go.transform))
    local p = go:AddComponent(Probe)
    assert(rawequal(p:Me(), p))
    collectgarbage()
    assert(rawequal(GameObject.Find("one"), go))
  )LUA");
}

TEST_F(ObjectTest, DestroyedObjectsAreNullAndRaiseOnUse) {
  Ok(R"LUA(
    go = GameObject("doomed")
    p = GameObject("keeper"):AddComponent(Probe)
    Object.DestroyImmediate(go)
  )LUA");
  // LuaJIT consults __eq when cdata is compared with nil, which lets a destroyed object equal nil.
  // Truthiness cannot be overloaded, so a plain "if go" still succeeds.
  Ok(R"LUA(
    assert(go == nil and nil == go and not (go ~= nil), "a destroyed object equals nil")
    assert(IsNull(go) and tostring(go) == "destroyed (GameObject)")
    assert(p ~= nil and p == p and p ~= go and not IsNull(p), "a live one does not")
    assert(go, "but it is still a value: test with == nil or IsNull, not with if")
    assert(type(go) == "cdata" and type(p) == "cdata")
  )LUA");
  // Reads, writes and calls must all be refused, also when the method is taken from the class
  // table and given the object as an explicit self. The message is matched as a substring, so a
  // case may leave out the position.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"go:SetActive(true)", "test:1: cannot use an object after it was destroyed (GameObject.SetActive)"},
      {"local t = go.transform", "test:1: cannot use an object after it was destroyed (GameObject.transform)"},
      {"go.layer = 3", "test:1: cannot use an object after it was destroyed (GameObject.layer)"},
      {"GameObject.SetActive(go, true)", "cannot use an object after it was destroyed (GameObject.SetActive)"},
  };
  for (const Case& c : cases) EXPECT_NE(Fails(c.code).find(c.message), std::string::npos) << c.code << "\n" << lua->lastError();
  // As an argument a destroyed object is nil to the host.
  Ok("assert(p:Describe(go, Vector3(1, 2, 3), Mood.Angry) == 'nil (1.0, 2.0, 3.0) 5')");
  // Storing a destroyed object is no error: the field takes it as nil.
  Ok("p.friendObject = go; assert(p.friendObject == nil)");
}

// Naming ProbeMiddle explicitly still ends in the leaf's override, because the host call is
// virtual: both calls give 6. A script cannot reach a base version this way.
TEST_F(ObjectTest, InheritedMembersAndTheBaseChain) {
  Ok(R"LUA(
    local p = GameObject("leaf"):AddComponent(Probe)
    assert(p:RootName() == "root of leaf")
    assert(p.rootValue == 1); p.rootValue = 4; assert(p.rootValue == 4)
    assert(p:Twice(2) == 6, "the leaf's own declaration wins")
    assert(ProbeMiddle.Twice(p, 2) == 6, "calls stay virtual")
    assert(p.enabled == true and p:GetInstanceID() > 0)
    assert(getmetatable(Probe).__base == ProbeMiddle and getmetatable(ProbeMiddle).__base == ProbeRoot)
    assert(tostring(Probe) == "Probe")
    assert(Probe.Destroy == Object.Destroy or type(Probe.Destroy) == "function")
  )LUA");
}

TEST_F(ObjectTest, MisuseGivesClearErrors) {
  Ok("go = GameObject('x'); p = go:AddComponent(Probe)");
  // The call syntax decides which message is right. In p.Add(1, 2) the 1 lands in the place of
  // self, so self is blamed; in p:Add(1) self is not counted, so the missing value is argument #2.
  // Engine objects are cdata themselves, so a foreign cdata array must be told apart from them and
  // refused.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"Probe.Add(go, 1, 2)", "test:1: bad self for Probe.Add (Probe expected, got GameObject; call methods with ':')"},
      {"p.Add(1, 2)", "bad self for Probe.Add (Probe expected, got number"},
      {"local x = p.nosuch", "test:1: Probe has no member 'nosuch'"},
      {"p.nosuch = 1", "test:1: Probe has no member 'nosuch'"},
      {"p.doubled = 3", "test:1: Probe.doubled is read-only"},
      {"p:Add('a', 2)", "test:1: bad argument #1 to 'Probe.Add' (number expected, got string)"},
      {"p:Add(1)", "bad argument #2 to 'Probe.Add' (number expected, got no value)"},
      {"p.count = {}", "test:1: bad value for Probe.count (number expected, got table)"},
      {"go:AddComponent(42)", "bad argument #1 to 'GameObject.AddComponent' (class expected, got number)"},
      {"Transform()", "Transform has no constructor for scripts"},
      {"p:Fail('the host said no')", "test:1: the host said no"},
      {"p:Describe(require('ffi').new('uint64_t[8]'), Vector3(), 0)",
       "bad argument #1 to 'Probe.Describe' (GameObject expected, got cdata)"},
      {"p:Describe(io.stdout, Vector3(), 0)", "bad argument #1 to 'Probe.Describe' (GameObject expected, got userdata)"},
      {"local x = Time.nosuch", "Time has no member 'nosuch'"},
      {"Time.time = 3", "Time.time is read-only"},
  };
  for (const Case& c : cases) EXPECT_NE(Fails(c.code).find(c.message), std::string::npos) << c.code << "\n" << lua->lastError();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the host said no"));
}

TEST_F(ObjectTest, PlainClassesShareOwnershipWithTheHost) {
  Ok(R"LUA(
    local a, b = Parcel("ab"), Parcel()
    b:Append("cd")
    assert(a.text == "ab" and b.text == "cd")
    assert(Parcel.Join(a, b) == "abcd")
    assert(Parcel.Make("x") ~= Parcel.Make("x"))
    Parcel.Keep(Parcel("kept"))
  )LUA");
  // No Lua variable refers to the kept parcel any more, so only the host's reference can carry it
  // through these collections.
  Ok("collectgarbage(); collectgarbage()");
  ASSERT_TRUE(probes::Parcel::Kept());
  EXPECT_EQ(probes::Parcel::Kept()->text(), "kept");
  // Nil is refused here, while Probe.Describe accepts a null object as its argument.
  EXPECT_NE(Fails("Parcel.Join(Parcel('a'), nil)").find("bad argument #2 to 'Parcel.Join' (Parcel expected, got nil)"),
            std::string::npos);
  EXPECT_NE(Fails("Parcel.Join(Parcel('a'), GameObject('g'))").find("Parcel expected, got GameObject"), std::string::npos);
  // The kept parcel is static state and would otherwise outlive this test.
  probes::Parcel::Kept().reset();
}

TEST_F(ObjectTest, EngineServicesForScripts) {
  engine::Screen::SetSize(900, 1600);
  // The key is fed before the three steps, so by the time the script looks it is still held but no
  // longer newly pressed: GetKey is true and GetKeyDown false.
  engine.engine().input().FeedKey(engine::KeyCode::Escape, true);
  engine.Step(3);
  Ok(R"LUA(
    assert(Screen.width == 900 and Screen.height == 1600)
    assert(Time.frameCount == 3 and math.abs(Time.deltaTime - 1 / 60) < 1e-9)
    assert(Input.GetKey(KeyCode.Escape) and not Input.GetKeyDown(KeyCode.Escape))
    Time.timeScale = 0.5
    assert(Time.timeScale == 0.5)
    assert(RectTransform.Axis.Vertical == 1 and KeyCode.Escape == 27)
    local r = GameObject("panel"):AddComponent(Probe).transform
    Debug.Log("from", "script", 1)
  )LUA");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "from\tscript\t1"));
  engine::Time::SetTimeScale(1);
  Ok("Application.Quit(3)");
  EXPECT_EQ(engine::Application::quitRequested(), 3);
  // Leaving out the exit code means 0, and the later request replaces the earlier 3. The request
  // is static state, hence the ClearQuit at the end.
  Ok("Application.Quit()");
  EXPECT_EQ(engine::Application::quitRequested(), 0);
  engine::Application::ClearQuit();
}

// The parent moves after the child's local position is set, so the world position has to follow
// the parent: (10, 0, 0) + (1, 2, 3) = (11, 2, 3). GetChild counts from 0, unlike Lua tables.
TEST_F(ObjectTest, TransformsAndRectTransforms) {
  Ok(R"LUA(
    local parent = GameObject("parent").transform
    local child = GameObject("child").transform
    child:SetParent(parent, false)
    assert(child.parent == parent and parent.childCount == 1 and parent:GetChild(0) == child)
    child.localPosition = Vector3(1, 2, 3)
    parent.localPosition = Vector3(10, 0, 0)
    assert(child.position == Vector3(11, 2, 3))
    assert(parent:Find("child") == child)
  )LUA");
}

TEST_F(ObjectTest, SharedObjectsLiveWhileLuaHoldsThem) {
  Ok("p = GameObject('maker'):AddComponent(Probe); s = p:MakeSample(7)");
  EXPECT_FALSE(probes::Sample::Last().expired()) << "the userdata shares ownership";
  Ok("assert(s.size == 7 and p:SizeOf(s) == 7 and p:SizeOf(nil) == -1)");
  // Destroying and freeing are separate: s becomes null, and the host sees it as nil (-1), while
  // the variable still exists. The memory is checked only after s is dropped.
  Ok("Object.DestroyImmediate(s); assert(IsNull(s) and p:SizeOf(s) == -1)");
  Ok("s = nil; collectgarbage(); collectgarbage()");
  EXPECT_TRUE(probes::Sample::Last().expired());
}

TEST_F(ObjectTest, AssetsMadeByScriptsAreSharedWithTheHost) {
  // An asset's constructor gives Lua a shared object: the host can keep it, and Lua keeps it alive.
  Ok("t = Texture2D(3, 5); img = GameObject('picture'):AddComponent(RawImage); img.texture = t");
  auto* image = engine::GameObject::Find("picture")->GetComponent<engine::RawImage>();
  ASSERT_NE(image->texture(), nullptr);
  EXPECT_EQ(image->texture()->width(), 3);
  // A weak pointer watches the texture without keeping it alive. Once the image lets go, t in Lua
  // is the only owner the test leaves, so expiry shows exactly when Lua releases it.
  std::weak_ptr<engine::Texture2D> texture = image->texture();
  image->SetTexture(nullptr);
  Ok("collectgarbage(); assert(t.height == 5)");
  EXPECT_FALSE(texture.expired()) << "Lua's reference holds the texture";
  Ok("t = nil; collectgarbage(); collectgarbage()");
  EXPECT_TRUE(texture.expired());
}

TEST_F(ObjectTest, PlayerPreferencesFromScripts) {
  testkit::TempDir data;
  auto saved = engine::Application::info().persistentDataPath;
  // Preferences go to a temporary directory so the test does not touch the real ones. Each change
  // of path is followed by Reload, so that values from the previous location are not carried over.
  engine::Application::info().persistentDataPath = data.path();
  engine::PlayerPrefs::Reload();
  Ok(R"LUA(
    PlayerPrefs.SetInt("music", 7)
    PlayerPrefs.SetString("name", "hero")
    assert(PlayerPrefs.GetInt("music", 0) == 7 and PlayerPrefs.GetString("name", "") == "hero")
    assert(PlayerPrefs.GetInt("music") == 7 and PlayerPrefs.GetString("name") == "hero", "the default may be left out")
    assert(PlayerPrefs.GetInt("none") == 0 and PlayerPrefs.GetFloat("none") == 0 and PlayerPrefs.GetString("none") == "")
    assert(PlayerPrefs.HasKey("music") and not PlayerPrefs.HasKey("none"))
    assert(PlayerPrefs.Save())
  )LUA");
  // Reloading after Save means the 7 has to come back from storage and not from what SetInt left
  // in memory.
  engine::PlayerPrefs::Reload();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("music", 0), 7);
  engine::Application::info().persistentDataPath = saved;
  engine::PlayerPrefs::Reload();
}

// Servers that keep objects in userdata: the same behaviour except the comparison with nil.
TEST(UserdataObjectTest, SameRulesButTestWithIsNull) {
  // Declared before the server, so it is destroyed after it: the Lua state closes while the engine
  // still exists.
  testkit::TestEngine engine;
  engine::LogCapture log;
  probes::InstallProbes();
  bind::LuaServer lua;
  lua.Init({.nilComparableObjects = false});
  // Lua does not call __eq when userdata is compared with nil, so IsNull is the only test for a
  // destroyed object in this mode. io.stdout is userdata too, so the type name alone cannot
  // qualify a value as self. The parentheses are escaped with % because find takes a pattern.
  EXPECT_TRUE(lua.RunString(R"LUA(
    local go = GameObject("u")
    local p = go:AddComponent(Probe)
    assert(type(p) == "userdata" and rawequal(p:Me(), p) and p:Add(1, 2) == 3 and p.count == 3)
    assert(go:GetComponent(ProbeRoot) == p and p:RootName() == "root of u")
    Object.DestroyImmediate(go)
    assert(IsNull(p) and p ~= nil, "userdata never equals nil")
    assert(tostring(p) == "destroyed (Probe)")
    local ok, err = pcall(function() return p.count end)
    assert(not ok and err:find("cannot use an object after it was destroyed %(Probe.count%)"), err)
    assert(not pcall(p.Add, io.stdout, 1, 2))
  )LUA", "=test")) << lua.lastError();
}
