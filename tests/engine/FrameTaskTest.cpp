// Frame tasks: every kind of wait, and every way a task is stopped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Weak.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Runs coroutines on a component and checks in which frame each wait resumes and how a task ends.
// The fixture makes an engine with 0.1 s frames and one object carrying a Host, which owns the
// tasks started on it. StartTask runs a body up to its first wait, and test.Step then advances
// frames so that the task can go on. The stop tests watch the coroutine's locals through Sentinel,
// since their destruction shows that the frame has been freed.
class Host : public Component {
  REDOUBT_CLASS(Host, Component)
 public:
  template <class D>
  static void Declare(D&) {}
};

struct Trace {
  std::vector<std::string> lines;
  // The frame number is appended to each line, so "start@0" means that the line was written before
  // the first step.
  void operator()(std::string s) { lines.push_back(std::move(s) + "@" + std::to_string(Time::frameCount())); }
};

// The coroutine keeps only a reference to the trace, so the trace must outlive the task.
FrameTask Waits(Trace& t) {
  t("start");
  co_await NextFrame{};
  t("next");
  co_await EndOfFrame{};
  t("end");
  co_await WaitSeconds{0.25};
  t("seconds");
  co_return;
}

class FrameTaskTest : public ::testing::Test {
 protected:
  // Declared first because members are built in order, and the object below needs a running
  // engine.
  testkit::TestEngine test{0.1};
  GameObject* go = GameObject::Create("host");
  Host* host = go->AddComponent<Host>();
};

TEST_F(FrameTaskTest, RunsAtOnceThenResumesAtEachWait) {
  Trace t;
  TaskHandle h = host->StartTask(Waits(t));
  EXPECT_EQ(t.lines, (std::vector<std::string>{"start@0"}));
  test.Step(5);
  // Frame 1 resumes after Update and reaches the end-of-frame wait in the same frame; 0.25 s of
  // scaled time at 0.1 s per frame have passed once frame 4 begins its resume pass.
  EXPECT_EQ(t.lines, (std::vector<std::string>{"start@0", "next@1", "end@1", "seconds@4"}));
  EXPECT_TRUE(h.done());
  EXPECT_FALSE(h.stopped());
}

TEST_F(FrameTaskTest, ScaledAndRealSecondsDifferUnderTimeScale) {
  Time::SetTimeScale(0.5);
  long scaledAt = -1, realAt = -1;
  // The target is passed as a parameter and not captured: parameters live in the coroutine frame,
  // while the closure is destroyed at the end of this statement.
  host->StartTask([](long& at) -> FrameTask {
    co_await WaitSeconds{0.3};
    at = Time::frameCount();
  }(scaledAt));
  host->StartTask([](long& at) -> FrameTask {
    co_await WaitRealSeconds{0.3};
    at = Time::frameCount();
  }(realAt));
  test.Step(10);
  // Real time gains 0.1 s per frame, so 0.3 s take 3 frames. At scale 0.5 scaled time gains 0.05
  // s, so the same wait takes 6.
  EXPECT_EQ(realAt, 3);
  EXPECT_EQ(scaledAt, 6);
}

TEST_F(FrameTaskTest, ConditionsAndOtherTasks) {
  bool open = false;
  int inner = 0;
  std::vector<std::string> order;
  // The first run stops at n = 0 and each frame adds one, so the loop ends in frame 6.
  TaskHandle child = host->StartTask([](int& n) -> FrameTask {
    for (; n < 6; ++n) co_await NextFrame{};
  }(inner));
  host->StartTask([](bool& flag, TaskHandle other, std::vector<std::string>& o) -> FrameTask {
    co_await WaitUntil{[&] { return flag; }};
    o.push_back("until");
    co_await other;
    o.push_back("other");
    co_await WaitWhile{[&] { return flag; }};
    o.push_back("while");
  }(open, child, order));
  test.Step(2);
  EXPECT_TRUE(order.empty());
  open = true;
  test.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"until"}));
  test.Step(2);
  EXPECT_EQ(order, (std::vector<std::string>{"until"})) << "the other task runs until frame 6";
  // Frame 6: the child ends and its waiter resumes in the same frame, then stops at WaitWhile
  // because the flag is still true.
  test.Step();
  EXPECT_EQ(inner, 6);
  EXPECT_EQ(order, (std::vector<std::string>{"until", "other"}));
  open = false;
  test.Step();
  EXPECT_EQ(order, (std::vector<std::string>{"until", "other", "while"}));
}

TEST_F(FrameTaskTest, AwaitingAChildFrameTaskRunsItOnTheSameHost) {
  int steps = 0;
  bool after = false;
  auto child = [](int& n) -> FrameTask {
    ++n;
    co_await NextFrame{};
    ++n;
  };
  // The child lambda is passed by value, so its closure lives in the parent's frame for as long as
  // the child may run.
  host->StartTask([](int& n, bool& a, decltype(child) make) -> FrameTask {
    co_await make(n);
    a = true;
  }(steps, after, child));
  // Awaiting the child ran it up to its first wait inside StartTask, before any step.
  EXPECT_EQ(steps, 1);
  test.Step(3);
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(after);
}

// A task that records when its locals are destroyed, to prove the coroutine frame goes away.
struct Sentinel {
  // Shared, so the test can still read the count after the coroutine frame has gone.
  std::shared_ptr<int> destroyed;
  ~Sentinel() { ++*destroyed; }
};

FrameTask Forever(std::shared_ptr<int> destroyed, int& ticks) {
  Sentinel s{destroyed};
  for (;;) {
    ++ticks;
    co_await NextFrame{};
  }
}

TEST_F(FrameTaskTest, StoppedByHandleByDisableByDestroyAndAllAtOnce) {
  struct Case {
    const char* name;
    std::function<void(Host*, TaskHandle&)> stop;
  };
  std::vector<Case> cases = {
      {"handle", [](Host*, TaskHandle& h) { h.Stop(); }},
      {"disable", [](Host* c, TaskHandle&) { c->SetEnabled(false); }},
      {"deactivate", [](Host* c, TaskHandle&) { c->gameObject()->SetActive(false); }},
      {"destroy", [](Host* c, TaskHandle&) { Object::DestroyImmediate(c->gameObject()); }},
      {"stop all", [](Host* c, TaskHandle&) { c->StopAllTasks(); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* g = GameObject::Create(c.name);
    auto* h = g->AddComponent<Host>();
    auto destroyed = std::make_shared<int>(0);
    int ticks = 0;
    TaskHandle handle = h->StartTask(Forever(destroyed, ticks));
    test.Step(2);
    // One tick from the start and one from each of the two steps.
    EXPECT_EQ(ticks, 3);
    c.stop(h, handle);
    // In the "destroy" case h already dangles here, so the checks use only the counter and the
    // handle, which must outlast both host and frame.
    EXPECT_EQ(*destroyed, 1) << "the frame is destroyed at once";
    EXPECT_TRUE(handle.done());
    EXPECT_TRUE(handle.stopped());
    test.Step(2);
    EXPECT_EQ(ticks, 3);
  }
}

TEST_F(FrameTaskTest, ATaskThatDestroysItsOwnHostEndsSafely) {
  auto destroyed = std::make_shared<int>(0);
  Weak<GameObject> weak(go);
  host->StartTask([](GameObject* g, std::shared_ptr<int> d) -> FrameTask {
    Sentinel s{d};
    co_await NextFrame{};
    // A coroutine cannot be destroyed while it is running, so the body carries on to its next
    // wait; it must end there and release its locals exactly once.
    Object::DestroyImmediate(g);
    co_await NextFrame{};
    ADD_FAILURE() << "resumed after its host was destroyed";
  }(go, destroyed));
  test.Step(3);
  EXPECT_FALSE(weak);
  EXPECT_EQ(*destroyed, 1);
}

TEST_F(FrameTaskTest, AFailingTaskIsLoggedAndEnds) {
  LogCapture log;
  TaskHandle h = host->StartTask([]() -> FrameTask {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }());
  // The exception must stay inside the engine: it ends the task and is logged, and Step returns
  // normally.
  test.Step();
  EXPECT_TRUE(h.done());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}

TEST_F(FrameTaskTest, AnInactiveHostCannotStartTasks) {
  LogCapture log;
  host->SetEnabled(false);
  int ticks = 0;
  // Calling Forever only creates the coroutine. Its body waits for StartTask to accept it, so a
  // refused task leaves ticks at 0 and the handle empty.
  TaskHandle h = host->StartTask(Forever(std::make_shared<int>(0), ticks));
  EXPECT_FALSE(h);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

}  // namespace
