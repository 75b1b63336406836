// Per-engine slots, the frame queue, and finding components by what they implement.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/FrameQueue.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Covers state kept once per engine, a queue of actions run in batches, and component lookup by
// C++ interface. The slot test writes teardown entries to this list from destructors, so the list
// has to outlive the engine being destroyed. The queue tests push actions from the test thread and
// from several others, but run them on the test thread alone. The interface test builds a
// three-level hierarchy and switches parts of it off to see which component answers.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

struct Counter {
  int value = 0;
};
// Records its teardown and whether the engine's objects were gone by then.
struct Watcher {
  // Weak, so it can be tested in the destructor even after the object has been destroyed.
  Weak<GameObject> object;
  ~Watcher() { Events().push_back(object ? "watcher: object alive" : "watcher: object gone"); }
};
struct Second {
  ~Second() { Events().push_back("second"); }
};

TEST(EngineSlot, OnePerEngineMadeOnFirstUseAndGoneWithTheEngine) {
  // The inner block ends the first engine, so that its teardown entries are complete before they
  // are compared.
  Events().clear();
  {
    testkit::TestEngine test;
    // FindSlot only looks and returns null for a slot nobody has used, while PerEngine creates it.
    EXPECT_EQ(test.engine().FindSlot<Counter>(), nullptr);
    PerEngine<Counter>().value = 7;
    // The same address shows that both ways reach one object and not a copy.
    EXPECT_EQ(&PerEngine<Counter>(), test.engine().FindSlot<Counter>());
    EXPECT_EQ(test.engine().Slot<Counter>().value, 7);
    PerEngine<Watcher>().object = GameObject::Create("kept");
    PerEngine<Second>();
  }
  // Slots go after the objects, the last made first.
  EXPECT_EQ(Events(), (std::vector<std::string>{"second", "watcher: object gone"}));
  testkit::TestEngine next;
  EXPECT_EQ(next.engine().FindSlot<Counter>(), nullptr);
  EXPECT_EQ(PerEngine<Counter>().value, 0);  // a new engine starts over
}

TEST(FrameQueue, BatchesLeaveLaterActionsForTheNextRunAndFailuresDoNotStopTheRest) {
  LogCapture log;
  FrameQueue queue("test action failed");
  std::vector<int> ran;
  // The inner action is queued while the batch is running, so it is left for the next one: the
  // first run gives 1 and 2 and leaves one action waiting.
  queue.Push([&] { ran.push_back(1); queue.Push([&] { ran.push_back(3); }); });
  // Its exception is logged with the queue's own text in front, and the action behind it still
  // runs.
  queue.Push([] { throw std::runtime_error("boom"); });
  queue.Push([&] { ran.push_back(2); });
  queue.RunBatch();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "test action failed: boom"));
  EXPECT_EQ(queue.Size(), 1u);
  queue.RunBatch();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  queue.Push([&] { ran.push_back(4); queue.Push([&] { ran.push_back(5); }); });
  queue.RunUntilEmpty();  // what an action queues runs in the same call
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(queue.Empty());
}

TEST(FrameQueue, ActionsFromOtherThreadsArriveWholeAndInOrderPerThread) {
  FrameQueue queue("test");
  std::vector<std::vector<int>> seen(4);
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      // t and i are captured by value because the action runs after the loop has moved on. The
      // lists need no lock, since RunBatch calls the actions on the test thread only.
      for (int i = 0; i < 500; ++i) queue.Push([&, t, i] { seen[t].push_back(i); });
    });
  // Runs batches while the producers are still pushing: at least 10 rounds, at most 1000. It may
  // stop at a moment when the queue is empty but the producers are not done, so one more batch
  // follows the joins.
  for (int round = 0; round < 1000 && (round < 10 || !queue.Empty()); ++round) queue.RunBatch();
  for (auto& p : producers) p.join();
  queue.RunBatch();
  for (const auto& s : seen) {
    // The size is asserted first because the loop below indexes up to 499.
    ASSERT_EQ(s.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(s[i], i);
  }
}

// An interface that is no declared class, and components that implement it.
struct IGreyable {
  virtual ~IGreyable() = default;
  virtual int Grey() const = 0;
};
class Plain : public Component {
  REDOUBT_CLASS(Plain, Component)
 public:
  template <class D>
  static void Declare(D&) {}
};
class Greyed : public Component, public IGreyable {
  // The declared chain names Component alone, so the interface cannot be found through the class
  // information.
  REDOUBT_CLASS(Greyed, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  int Grey() const override { return mode; }
  int mode = 1;
};

TEST(Interfaces, FoundOnTheObjectOrTheNearestActiveAncestor) {
  testkit::TestEngine test;
  GameObject* root = GameObject::Create("root");
  GameObject* middle = GameObject::Create("middle");
  GameObject* leaf = GameObject::Create("leaf");
  middle->transform()->SetParent(root->transform(), false);
  leaf->transform()->SetParent(middle->transform(), false);
  // The modes tell the two components apart: an answer of 1 comes from the root, 2 from the
  // middle.
  root->AddComponent<Greyed>()->mode = 1;
  middle->AddComponent<Plain>();
  Greyed* near = middle->AddComponent<Greyed>();
  near->mode = 2;
  leaf->AddComponent<Plain>();

  EXPECT_EQ(leaf->GetInterface<IGreyable>(), nullptr);
  EXPECT_EQ(middle->GetInterface<IGreyable>(), near);  // past a component that does not implement it
  EXPECT_EQ(leaf->GetInterfaceInParent<IGreyable>()->Grey(), 2);
  EXPECT_EQ(root->GetInterfaces<IGreyable>().size(), 1u);
  // Added after near, so near stays first in order and is still the one returned by the single
  // lookups below.
  middle->AddComponent<Greyed>();
  EXPECT_EQ(middle->GetInterfaces<IGreyable>().size(), 2u);

  middle->SetActive(false);  // passed over: the root answers
  EXPECT_EQ(leaf->GetInterfaceInParent<IGreyable>()->Grey(), 1);
  // With true, inactive objects count as well, so the search stops at the middle again.
  EXPECT_EQ(leaf->GetInterfaceInParent<IGreyable>(true), near);
  root->SetActive(false);
  // No active object is left on the way up, so the result is null.
  EXPECT_EQ(leaf->GetInterfaceInParent<IGreyable>(), nullptr);
}

}  // namespace
