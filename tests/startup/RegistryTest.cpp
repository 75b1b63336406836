// The two service registries, their teardown, and the dispatcher from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bind/Class.h"
#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "startup/HostSetup.h"
#include "startup/OrvelDispatcher.h"
#include "startup/SingtonMng.h"
#include "startup/YieldHelper.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::GameObject;

namespace {

// Exercises the service registry with two small components, one kept in the scene registry and one
// in the persistent registry, and then the task dispatcher. A lookup creates a scene service on
// first use and returns the same one afterwards; SingtonMng::Destroy requests a teardown that the
// next test.Step carries out, so the checks on its effects follow a step. The counters in
// SceneService record how often it was set up and destroyed. The dispatcher tests post tasks and
// step frames to see when, and in what order, they run.
class SceneService : public engine::Component, public ISington {
  REDOUBT_CLASS(SceneService, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    // The null setter makes instance read-only to scripts. A script's first read leaves the value
    // in the class table as a plain field, and the teardown test below checks that this copy is
    // dropped with the service.
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
  }
  static SceneService* instance() { return SingtonMng::GetMono<SceneService>(); }
  int inits = 0;
  SceneService* selfSeenInInit = nullptr;
  // Static because it is read after the instance is gone; SetUp sets it back to zero so that
  // counts don't carry over between tests.
  static inline int destroyed = 0;
  void SingtonInit() override {
    ++inits;
    selfSeenInInit = instance();  // a nested lookup finds the one being set up
  }
  void OnDestroy() override { ++destroyed; }
};

class LongLived : public engine::Component, public ISington {
  REDOUBT_CLASS(LongLived, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void SingtonInit() override {}
};

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost();
    SceneService::destroyed = 0;
  }
  testkit::TestEngine test;
};

TEST_F(RegistryTest, SceneServicesLiveOnceUnderTheRootObject) {
  SceneService* a = SceneService::instance();
  EXPECT_EQ(SingtonMng::GetMono<SceneService>(), a);
  EXPECT_EQ(a->inits, 1);
  EXPECT_EQ(a->selfSeenInInit, a);
  EXPECT_EQ(a->gameObject()->name(), "SceneService");

  GameObject* root = GameObject::Find("SingtonMng");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_EQ(root->sceneHandle(), engine::SceneManager::kDontDestroyOnLoad);
  EXPECT_EQ(a->transform()->parent(), root->transform());
  int roots = 0, services = 0;
  for (GameObject* go : test.engine().AllObjects()) {
    // The comparison adds 0 or 1, so the totals would reveal a second root or service that Find,
    // which returns a single object, could hide.
    roots += go->name() == "SingtonMng";
    services += go->name() == "SceneService";
  }
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(services, 1);
}

TEST_F(RegistryTest, TeardownEmptiesTheSceneRegistryAndKeepsThePersistentOne) {
  SceneService::instance();
  LongLived* keeper = SingtonMng::GetMonoDontDestroy<LongLived>();
  EXPECT_EQ(keeper->transform()->parent(), nullptr);
  EXPECT_FALSE(SingtonMng::Contains<LongLived>()) << "Contains looks at the scene registry only";
  int calls = 0;
  int token = SingtonMng::AddOnSingtonMngDestroy([&] {
    ++calls;
    EXPECT_TRUE(SingtonMng::Contains<SceneService>()) << "listeners run before the registry is cleared";
  });

  SingtonMng::Destroy();
  EXPECT_TRUE(SingtonMng::Contains<SceneService>()) << "the destruction waits for the end of the frame";
  test.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(SingtonMng::Contains<SceneService>());
  EXPECT_FALSE(SingtonMng::Contains<SingtonMng>());
  EXPECT_EQ(SceneService::destroyed, 1);
  EXPECT_EQ(SingtonMng::GetMonoDontDestroy<LongLived>(), keeper);

  // The listener stays registered for the next teardown until removed.
  SceneService::instance();
  // The listener itself expects a SceneService in the registry, which is why one was made again
  // before this second teardown.
  SingtonMng::Destroy();
  test.Step();
  EXPECT_EQ(calls, 2);
  SingtonMng::RemoveOnSingtonMngDestroy(token);
  SingtonMng::Destroy();
  test.Step();
  EXPECT_EQ(calls, 2);
}

TEST_F(RegistryTest, ScriptsKeepAServiceUntilTheRegistryLetsItGo) {
  bind::LuaServer lua;
  lua.Init();
  bind::Export<SceneService>(lua.state());
  auto ok = [&](const char* code) { EXPECT_TRUE(lua.RunString(code, "=test")) << lua.lastError(); };
  ok("first = SceneService.instance; assert(first ~= nil and rawequal(rawget(SceneService, 'instance'), first))");
  // The script's read already created and set up the service, so this lookup finds it and the
  // count stays at 1.
  EXPECT_EQ(SceneService::instance()->inits, 1);
  // Torn down with the registry: the next read makes a new service, as the host's own lookup does.
  SingtonMng::Destroy();
  test.Step();
  ok("local now = SceneService.instance; assert(now ~= nil and not rawequal(now, first) and first == nil)");
  EXPECT_EQ(SceneService::destroyed, 1);
}

TEST_F(RegistryTest, PushingATypeTwiceFailsAndReplacesNothing) {
  SceneService* first = SceneService::instance();
  // Added straight to an object, bypassing the registry, so PushMono meets a second instance of a
  // type it already holds.
  auto* other = GameObject::Create("other")->AddComponent<SceneService>();
  EXPECT_THROW(SingtonMng::PushMono<SceneService>(other), std::invalid_argument);
  EXPECT_EQ(SceneService::instance(), first);
}

TEST_F(RegistryTest, YieldHelperTasksStopWithTheRegistry) {
  int ticks = 0;
  // The counter is passed as a reference parameter, not captured: the coroutine keeps its
  // parameters, but captures live in the lambda object, a temporary that is gone after this
  // statement while the task still runs.
  auto handle = YieldHelper::StartYield([](int& n) -> engine::FrameTask {
    for (;;) {
      ++n;
      co_await engine::NextFrame{};
    }
  }(ticks));
  test.Step(2);
  SingtonMng::Destroy();
  test.Step();
  // Read after the teardown step, since the task may still tick during that frame; only the three
  // later frames must add nothing.
  int atTeardown = ticks;
  test.Step(3);
  EXPECT_TRUE(handle.done());
  EXPECT_EQ(ticks, atTeardown);
}

TEST_F(RegistryTest, DispatcherExistsAfterTheFirstFrameAndRunsPostedTasksInOrder) {
  std::vector<int> ran;
  OrvelDispatcher::PostTask([&] { ran.push_back(0); });  // before any dispatcher: waits
  EXPECT_EQ(GameObject::Find("OrvelDispatcher"), nullptr);
  test.Step();
  ASSERT_NE(GameObject::Find("OrvelDispatcher"), nullptr);
  test.Step();
  EXPECT_EQ(ran, (std::vector<int>{0}));

  OrvelDispatcher::PostTask([&] {
    ran.push_back(1);
    OrvelDispatcher::PostTask([&] { ran.push_back(3); });  // posted while running: next frame
  });
  // Placed between two good tasks to show that an exception is logged and does not stop the ones
  // queued behind it.
  OrvelDispatcher::PostTask([] { throw std::runtime_error("callback failed"); });
  OrvelDispatcher::PostTask([&] { ran.push_back(2); });
  engine::LogCapture log;
  test.Step();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "callback failed"));
  test.Step();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(RegistryTest, DispatcherTakesTasksFromManyThreads) {
  test.Step();
  constexpr int kThreads = 8, kPerThread = 500;
  // One list per thread, filled only by the posted tasks. The test relies on those running inside
  // Step on this thread, so the lists need no lock.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> posted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        OrvelDispatcher::PostTask([&seen, t, i] { seen[t].push_back(i); });
        // Counted after the post, so when the total reaches 8 * 500 = 4000 every task is already
        // in the queue.
        posted.fetch_add(1);
      }
    });
  // Frames run while the threads post.
  while (posted.load() < kThreads * kPerThread) test.Step();
  for (auto& th : threads) th.join();
  // Runs what was queued after the last frame of the loop had taken its tasks.
  test.Step();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "posting order of one thread is kept";
  }
}

TEST_F(RegistryTest, ADestroyedDispatcherDropsItsQueueAndIsMadeAgainOnDemand) {
  test.Step();
  int ran = 0;
  OrvelDispatcher::PostTask([&] { ++ran; });
  // Destroyed at once, not at the end of the frame, so the next post finds no dispatcher and has
  // to wait.
  engine::Object::DestroyImmediate(GameObject::Find("OrvelDispatcher"));
  OrvelDispatcher::PostTask([&] { ran += 10; });  // waits for the next dispatcher
  test.Step();
  EXPECT_EQ(ran, 0);
  ASSERT_NE(OrvelDispatcher::Instance(), nullptr);
  test.Step();
  // Only the second task ran: had the first survived with the old queue, the sum would be 11.
  EXPECT_EQ(ran, 10);
}

}  // namespace
