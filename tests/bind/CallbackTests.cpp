// Lua functions held by the host, and script coroutines waiting on frame tasks.
#include "tests/bind/BindTest.h"

// Functions cross the language border both ways here: a script stores a Lua function in a field of
// the probe component and the host calls it, or the host stores a callable there and a script
// calls it. The later tests start script coroutines and move them on with engine.Step. Lua reaches
// the shared component as the global p and C++ as probe, so what one side sets the other can
// check. Errors raised inside callbacks are looked for in the captured log, since they must not
// reach the C++ caller.
class CallbackTest : public BindTest {
 protected:
  CallbackTest() {
    Ok("p = GameObject('callbacks'):AddComponent(Probe)");
    probe = engine::GameObject::Find("callbacks")->GetComponent<probes::Probe>();
  }
  // Not owned: the engine destroys the component with its game object, so the pointer must not be
  // used after that.
  probes::Probe* probe = nullptr;
};

TEST_F(CallbackTest, LuaFunctionsBecomeCallbacks) {
  Ok(R"LUA(
    seen = {}
    handler = function(what, n) seen[#seen + 1] = what .. n end
    p.onEvent = handler
    assert(rawequal(p.onEvent, handler), "reading the field gives the same function back")
    p:Fire("a"); p:Fire("b")
    assert(seen[1] == "a1" and seen[2] == "b2")
    p.transformer = function(v) return v * 10 end
    assert(p:Apply(4) == 40)
  )LUA");
  EXPECT_EQ(probe->transformer(5), 50);
  Ok("p.transformer = nil; assert(p:Apply(1) == -1)");
}

TEST_F(CallbackTest, CallbackParametersAndErrorsInsideHostCalls) {
  Ok(R"LUA(
    got = {}
    p:Later(function(n) got[#got + 1] = n end)
    p:Later(function(n) error("listener " .. n .. " failed") end)
    p:Later(function(n) got[#got + 1] = n * 10 end)
  )LUA");
  ASSERT_EQ(probe->later.size(), 3u);
  for (auto& f : probe->later) f(2);
  Ok("assert(got[1] == 2 and got[2] == 20, 'a failing listener does not stop the others')");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "test:4: listener 2 failed"));
  // A callback failing inside a host call made by a script is reported; the script goes on.
  Ok("p.onEvent = function() error('inner') end; p:Fire('x'); after = true");
  Ok("assert(after)");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "inner"));
}

TEST_F(CallbackTest, HostCallablesReachLua) {
  probe->transformer = [](int v) { return v + 1; };
  Ok("local f = p.transformer; assert(type(f) == 'function' and f(4) == 5)");
  Ok("local f = p.transformer; local ok, err = pcall(f, 'x'); assert(not ok and err:find('number expected'))");
}

TEST_F(CallbackTest, CallbackErrorsAreReportedNotThrown) {
  std::vector<std::string> errors;
  lua->AddErrorListener([&](std::string_view e) { errors.emplace_back(e); });
  Ok("p.transformer = function(v) error('bad transform') end");
  EXPECT_EQ(probe->transformer(1), 0);  // a failed callback gives the default value
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("test:1: bad transform"), std::string::npos);
  EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bad transform"));
}

// The weak-keyed table does not keep token alive; once the chunk ends, only the closure stored in
// onEvent reaches it. The entry in alive therefore shows whether the host still holds the
// function.
TEST_F(CallbackTest, ReferencesAreReleased) {
  Ok(R"LUA(
    alive = setmetatable({}, {__mode = "k"})
    local token = {}
    alive[token] = true
    p.onEvent = function() return token end
  )LUA");
  Ok("collectgarbage(); collectgarbage(); assert(next(alive) ~= nil, 'the host holds the function')");
  Ok("p.onEvent = nil");
  Ok("collectgarbage(); collectgarbage(); assert(next(alive) == nil, 'the host let it go')");
}

// The copies are taken before Close, so callables outlive the Lua state. The transformer would
// have returned 7; with the state closed it gives the default, 0.
TEST_F(CallbackTest, CallbacksAfterCloseDoNothing) {
  Ok("p.onEvent = function() fired = true end; p.transformer = function(v) return v end");
  auto onEvent = probe->onEvent;
  auto transformer = probe->transformer;
  lua->Close();
  onEvent("late", 1);
  EXPECT_EQ(transformer(7), 0);
  probe->onEvent = nullptr;  // released after the state: must not touch it
  probe->transformer = nullptr;
}

TEST_F(CallbackTest, CoroutinesWaitOnFrameTasks) {
  Ok(R"LUA(
    steps = {}
    StartCoroutine(function(a)
      steps[#steps + 1] = "start " .. a
      coroutine.yield(p:YieldFrames(3))
      steps[#steps + 1] = "after task " .. Time.frameCount
      coroutine.yield()
      steps[#steps + 1] = "next frame " .. Time.frameCount
      coroutine.yield(0.5)
      steps[#steps + 1] = "after wait " .. Time.frameCount
    end, "x")
    assert(steps[1] == "start x", "runs at once up to the first wait")
  )LUA");
  // Two frames are one short of the three the task asks for. The bare yield then costs one frame,
  // and 0.5 is in seconds: 30 frames at 1/60 s each, so 29 steps are too few and two more leave
  // room for rounding.
  engine.Step(2);
  Ok("assert(#steps == 1)");
  engine.Step(1);
  Ok("assert(steps[2] == 'after task 3', steps[2])");
  EXPECT_EQ(probe->finishedWaits, 1);
  engine.Step(1);
  Ok("assert(steps[3] == 'next frame 4', steps[3])");
  engine.Step(29);
  Ok("assert(#steps == 3)");
  engine.Step(2);
  Ok("assert(steps[4] and steps[4]:find('after wait'), tostring(steps[4]))");
}

// The inner coroutine runs to its first yield at once and ends in frame 3. Its waiter may resume
// in that frame or the next, so both are accepted.
TEST_F(CallbackTest, CoroutinesWaitOnOtherCoroutinesAndStop) {
  Ok(R"LUA(
    inner = StartCoroutine(function() for i = 1, 3 do coroutine.yield() end end)
    done = false
    StartCoroutine(function() coroutine.yield(inner); done = Time.frameCount end)
    forever = StartCoroutine(function() while true do coroutine.yield() end end)
  )LUA");
  engine.Step(4);
  Ok("assert(done == 3 or done == 4, tostring(done)); assert(inner.done and not forever.done)");
  Ok("forever:Stop(); assert(forever.done)");
}

TEST_F(CallbackTest, TaskStopsWithItsComponent) {
  Ok(R"LUA(
    resumed = false
    StartCoroutine(function() coroutine.yield(p:YieldFrames(100)); resumed = true end)
  )LUA");
  // Only three frames pass in this test, far fewer than 100, so the wait can end only because the
  // component went away.
  engine.Step(2);
  engine::Object::DestroyImmediate(probe->gameObject());
  engine.Step(1);
  Ok("assert(resumed, 'a stopped task ends the wait')");
}

// The error comes after a yield, so it is raised during Step and not in RunString; Ok passes and
// only the log shows the failure.
TEST_F(CallbackTest, CoroutineErrorsCarryATraceback) {
  Ok(R"LUA(StartCoroutine(function()
    coroutine.yield()
    error("late failure")
  end))LUA");
  engine.Step(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "test:3: late failure"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback:"));
}

TEST_F(CallbackTest, ClosingWithWaitingCoroutines) {
  Ok("StartCoroutine(function() while true do coroutine.yield() end end)");
  engine.Step(1);
  lua->Close();
  engine.Step(2);  // nothing of the closed state may run
  EXPECT_EQ(engine::GameObject::Find("[Lua coroutines]"), nullptr);
}
