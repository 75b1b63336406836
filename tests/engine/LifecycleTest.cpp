// Lifecycle order, activation, deferred and immediate destroy, weak references, scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Weak.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Records the notifications that components receive and compares them with the exact expected
// order. Probe appends "tag.Event" to this shared journal from its overrides, and AddProbe sets
// the tag through nextTag before the component is made. The tests change activation, parents,
// scenes or layout, step the engine, and then read the journal along with weak references that
// show whether an object still exists. The journal outlives each test, so it has to be cleared
// before it is compared.
std::vector<std::string> journal;
std::string nextTag = "p";  // tag of the next Probe, so that even Awake is journalled with it

class Probe : public Component {
  REDOUBT_CLASS(Probe, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  // Read from nextTag during construction. AddComponent can run Awake and OnEnable before it
  // returns, so a tag assigned afterwards would come too late for them.
  std::string tag = nextTag;
  int updates = 0;
  int lateUpdates = 0;

  void Awake() override { journal.push_back(tag + ".Awake"); }
  void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
  void Start() override { journal.push_back(tag + ".Start"); }
  void Update() override {
    ++updates;
    journal.push_back(tag + ".Update");
  }
  void LateUpdate() override {
    ++lateUpdates;
    journal.push_back(tag + ".LateUpdate");
  }
  void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
  void OnTransformParentChanged() override { journal.push_back(tag + ".ParentChanged"); }
  void OnRectTransformDimensionsChange() override { journal.push_back(tag + ".RectChanged"); }
};

// Overrides nothing per frame: must leave the per-frame lists after its first frame.
class Idle : public Component {
  REDOUBT_CLASS(Idle, Component)
 public:
  template <class D>
  static void Declare(D&) {}
};

class Killer : public Component {
  REDOUBT_CLASS(Killer, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  Component* victim = nullptr;
  void Update() override {
    // The pointer is cleared before the destroy, so later frames find null and do not destroy the
    // same component twice.
    if (victim) Object::DestroyImmediate(std::exchange(victim, nullptr));
  }
};

Probe* AddProbe(GameObject* go, std::string tag) {
  nextTag = std::move(tag);
  return go->AddComponent<Probe>();
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
  testkit::TestEngine test;
};

TEST_F(LifecycleTest, OrderOfNotificationsOverAFrameAndADestroy) {
  auto* go = GameObject::Create("a");
  Probe* p = AddProbe(go, "a");
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  // Start belongs to the first frame and comes just before the first Update; AddComponent ran only
  // Awake and OnEnable.
  test.Step();
  test.Step();
  Object::Destroy(go);
  EXPECT_FALSE(go->IsDestroyed()) << "Destroy is deferred to the end of the frame";
  Weak<Probe> weak(p);
  // The queued object still gets its full third frame, Update and LateUpdate, before OnDisable and
  // OnDestroy. After this step p and go dangle, so only the weak reference is read.
  test.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                               "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate",
                                               "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(weak.get(), nullptr);
}

TEST_F(LifecycleTest, AwakeWaitsForTheObjectToBeActiveAndEnableFollowsTheFlags) {
  auto* parent = GameObject::Create("parent");
  auto* child = GameObject::Create("child");
  child->transform()->SetParent(parent->transform(), false);
  parent->SetActive(false);
  // The child is active itself but its parent is not, and it is the state of the whole hierarchy
  // that holds Awake back.
  Probe* p = AddProbe(child, "c");
  p->SetEnabled(false);
  EXPECT_TRUE(journal.empty()) << "inactive in hierarchy: no Awake yet";

  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake"})) << "Awake once active, even when disabled";
  test.Step();
  EXPECT_EQ(p->updates, 0);

  p->SetEnabled(true);
  test.Step();
  // Only changes of the combined state are reported. Child off gives OnDisable; parent off changes
  // nothing; child on changes nothing while the parent is off; parent on gives OnEnable. Start is
  // not repeated.
  child->SetActive(false);
  parent->SetActive(false);  // already inactive below: no second OnDisable
  child->SetActive(true);
  parent->SetActive(true);
  test.Step();
  EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.LateUpdate",
                                               "c.OnDisable", "c.OnEnable", "c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndNeverDangles) {
  auto* root = GameObject::Create("root");
  auto* kid = GameObject::Create("kid");
  kid->transform()->SetParent(root->transform(), false);
  AddProbe(root, "r");
  AddProbe(kid, "k");
  Weak<GameObject> weakKid(kid);
  Weak<GameObject> weakRoot(root);
  journal.clear();

  Object::Destroy(kid);   // queued first, then freed with its parent: the queue must not dangle
  Object::Destroy(root);
  Object::Destroy(root);  // twice is harmless
  EXPECT_TRUE(weakKid);
  // The queue is worked off after a normal frame. The kid goes first, then the root, and the
  // second entry for the root finds nothing left to destroy.
  test.Step();
  EXPECT_FALSE(weakKid);
  EXPECT_FALSE(weakRoot);
  // The journal covers components only; the count shows that the game objects and their transforms
  // are gone too.
  EXPECT_EQ(test.engine().objectCount(), 0u);
  // Each phase finishes for all components before the next begins: both Starts, then both Updates,
  // then both LateUpdates.
  EXPECT_EQ(journal, (std::vector<std::string>{"r.Start", "k.Start", "r.Update", "k.Update", "r.LateUpdate", "k.LateUpdate",
                                               // the kid was queued first, so it goes first
                                               "k.OnDisable", "k.OnDestroy", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(LifecycleTest, ImmediateDestroyOfAComponentInsideItsNeighboursUpdate) {
  auto* go = GameObject::Create("x");
  // Components update in the order they were added, so the killer has to be added before its
  // victim. In the first frame it removes the victim while the updates are still being run.
  auto* killer = go->AddComponent<Killer>();
  Probe* victim = AddProbe(go, "v");
  killer->victim = victim;
  Weak<Probe> weak(victim);
  test.Step(3);
  EXPECT_FALSE(weak);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "v.Update"), 0) << "destroyed before its turn";
}

TEST_F(LifecycleTest, ComponentsWithoutPerFrameWorkLeaveTheLists) {
  auto* go = GameObject::Create("idle");
  // Added ahead of the probe on purpose: when it drops out of the per-frame lists, the component
  // behind it must not miss a turn. Five steps must still give five updates.
  go->AddComponent<Idle>();
  Probe* p = AddProbe(go, "p");
  test.Step(5);
  EXPECT_EQ(p->updates, 5);
  EXPECT_EQ(p->lateUpdates, 5);
}

TEST_F(LifecycleTest, FindByNameAndPathSeesOnlyActiveObjects) {
  auto* ui = GameObject::Create("UI");
  auto* panel = GameObject::Create("Panel");
  panel->transform()->SetParent(ui->transform(), false);
  // A bare name finds an object at any depth, while a path has to run from parent to child, so
  // "Panel/UI" finds nothing.
  EXPECT_EQ(GameObject::Find("Panel"), panel);
  EXPECT_EQ(GameObject::Find("UI/Panel"), panel);
  EXPECT_EQ(GameObject::Find("Panel/UI"), nullptr);
  panel->SetActive(false);
  EXPECT_EQ(GameObject::Find("Panel"), nullptr);
  EXPECT_EQ(ui->transform()->Find("Panel"), panel->transform()) << "a child path also finds inactive children";
}

TEST_F(LifecycleTest, ParentChangeNotifiesTheSubtreeAndRefusesCycles) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* c = GameObject::Create("c");
  c->transform()->SetParent(b->transform(), false);
  AddProbe(b, "b");
  AddProbe(c, "c");
  journal.clear();
  // The whole moved subtree is told, the parent before its child.
  b->transform()->SetParent(a->transform(), true);
  EXPECT_EQ(journal, (std::vector<std::string>{"b.ParentChanged", "c.ParentChanged"}));
  LogCapture log;
  // c is below b and b is below a, so this would close a loop. The call logs an error and leaves a
  // without a parent.
  a->transform()->SetParent(c->transform(), false);
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "child of itself"));
}

TEST_F(LifecycleTest, ScenesReplaceTheirObjectsButKeepTheDontDestroySet) {
  int builds = 0;
  // The builder runs again on each load of scene 0, so the counter tells a reload from objects
  // that were simply kept.
  test.engine().scenes().Register(0, "Scenes/Boot", [&] {
    ++builds;
    GameObject::Create("scene-object");
  });
  test.engine().scenes().Register(1, "Scenes/Extra", [] { GameObject::Create("extra-object"); });
  test.Step();  // the first frame loads scene 0
  EXPECT_EQ(builds, 1);
  auto* keeper = GameObject::Create("keeper");
  auto* keeperChild = GameObject::Create("keeper-child");
  keeperChild->transform()->SetParent(keeper->transform(), false);
  // Only the parent is marked; its child stays because it belongs to the same hierarchy.
  Object::DontDestroyOnLoad(keeper);
  // A name cannot tell the old object from the one built by the reload. The weak reference follows
  // the old one, which must be gone even though the name is found again.
  Weak<GameObject> first(GameObject::Find("scene-object"));

  test.engine().scenes().LoadScene(0);
  EXPECT_TRUE(first) << "loads take effect at the end of the frame";
  test.Step();
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(first);
  EXPECT_NE(GameObject::Find("scene-object"), nullptr);
  EXPECT_EQ(GameObject::Find("keeper/keeper-child"), keeperChild);

  test.engine().scenes().LoadSceneAdditive("Scenes/Extra");
  test.Step();
  EXPECT_NE(GameObject::Find("extra-object"), nullptr);
  EXPECT_NE(GameObject::Find("scene-object"), nullptr) << "additive keeps the loaded scene";
}

TEST(RectTransformTest, LaysOutInTheParentRectAndReportsSizeChanges) {
  // A plain TEST has no fixture to clear the journal.
  journal.clear();
  testkit::TestEngine test;
  auto* canvas = GameObject::Create("canvas", true);
  canvas->rectTransform()->SetRootSize(Vector2{800, 600});
  canvas->rectTransform()->SetAnchorMin({0, 0});
  canvas->rectTransform()->SetAnchorMax({1, 1});
  canvas->rectTransform()->SetSizeDelta({0, 0});
  // The rect is measured from the pivot, here the centre, so an 800 by 600 area starts at -400,
  // -300.
  EXPECT_EQ(canvas->rectTransform()->rect(), (Rect{-400, -300, 800, 600}));

  auto* panel = GameObject::Create("panel", true);
  panel->transform()->SetParent(canvas->transform(), false);
  RectTransform* rt = panel->rectTransform();
  // Stretch horizontally with 10 px margins, 50 px tall, pinned to the top with the pivot on top.
  rt->SetAnchorMin({0, 1});
  rt->SetAnchorMax({1, 1});
  rt->SetPivot({0.5f, 1});
  // The size delta is added to the span between the anchors: 800 - 20 = 780 wide and 0 + 50 = 50
  // tall. With the pivot at half width and full height, the rect starts at -390, -50.
  rt->SetSizeDelta({-20, 50});
  rt->SetAnchoredPosition({0, -5});
  EXPECT_EQ(rt->rect(), (Rect{-390, -50, 780, 50}));
  // The anchors sit on the parent's top edge at y = 300, and the anchored position of -5 brings
  // the pivot to 295.
  EXPECT_EQ(rt->localPosition(), (Vector3{0, 295, 0}));

  AddProbe(panel, "panel");
  journal.clear();
  // Resizing the root lays out the panel again: 1000 - 20 = 980 wide, reported once.
  canvas->rectTransform()->SetRootSize(Vector2{1000, 600});
  EXPECT_EQ(rt->rect().width, 980);
  EXPECT_EQ(journal, (std::vector<std::string>{"panel.RectChanged"}));
  journal.clear();
  rt->SetAnchoredPosition({3, -5});
  EXPECT_TRUE(journal.empty()) << "moving is not a size change";
  // Axis 1 is the height. The anchors have no vertical span, so the panel becomes 80 tall whatever
  // the parent's height.
  rt->SetSizeWithCurrentAnchors(1, 80);
  EXPECT_EQ(rt->rect().height, 80);
  EXPECT_EQ(journal, (std::vector<std::string>{"panel.RectChanged"}));
}

TEST(TimeTest, ScaledUnscaledAndFrameCount) {
  testkit::TestEngine test(0.1);
  test.Step(3);
  Time::SetTimeScale(0.5);
  test.Step(2);
  EXPECT_EQ(Time::frameCount(), 5);
  // Five frames of 0.1 s give 0.5 s unscaled; scaled time is 3 × 0.1 + 2 × 0.05 = 0.4 s. The
  // tolerance is there because repeated sums of 0.1 are not exact in binary.
  EXPECT_NEAR(Time::unscaledTime(), 0.5, 1e-9);
  EXPECT_NEAR(Time::time(), 0.4, 1e-9);
  EXPECT_NEAR(Time::deltaTime(), 0.05, 1e-9);
  EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1, 1e-9);
}

}  // namespace
