// The frame's phase order, application notifications, settings, the class declarations, random.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ClassList.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Settings.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Checks several engine services: the order of phases within a frame, application notifications,
// class descriptions, settings parsing and random ranges. The two frame tests share this list:
// PhaseProbe's overrides, the hooks and the task append to it, and the test compares the finished
// list after stepping or notifying the engine. It outlives each test, so both clear it before they
// make an engine. The settings and random tests work without an engine.
std::vector<std::string> phases;

class PhaseProbe : public Component {
  REDOUBT_CLASS(PhaseProbe, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::counter>("counter");
    d.template method<&Self::Bump>("Bump");
  }
  int counter = 0;
  void Bump() { ++counter; }
  void Update() override { phases.push_back("Update"); }
  void LateUpdate() override { phases.push_back("LateUpdate"); }
  void OnApplicationPause(bool p) override { phases.push_back(p ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool f) override { phases.push_back(f ? "Focus" : "Blur"); }
  void OnApplicationQuit() override { phases.push_back("Quit"); }
  void OnDestroy() override { phases.push_back("Destroy"); }
};

TEST(FrameTest, PhasesRunInOrder) {
  phases.clear();
  testkit::TestEngine test;
  // The key is fed before the step, so the press belongs to the frame in which the task resumes;
  // that is what adds "+Esc" to its entry.
  test.engine().input().FeedKey(KeyCode::Escape, true);
  auto* go = GameObject::Create("probe");
  auto* probe = go->AddComponent<PhaseProbe>();
  test.engine().AddAfterUpdateHook([] { phases.push_back("AfterUpdate"); });
  test.engine().AddCanvasRebuildHook([] { phases.push_back("Canvas"); });
  // StartTask runs the body up to its first wait right away, so NextFrame resumes within the
  // single step below. The lambda captures nothing, because the closure is a temporary that is
  // gone by the time the coroutine resumes.
  probe->StartTask([]() -> FrameTask {
    co_await NextFrame{};
    phases.push_back(std::string("NextFrame") + (Input::KeyDown(KeyCode::Escape) ? "+Esc" : ""));
    co_await EndOfFrame{};
    phases.push_back("EndOfFrame");
    // Destroy only queues the object, so the OnDestroy entry comes last, after the end-of-frame
    // resume but still within the same step.
    Object::Destroy(GameObject::Find("probe"));
  }());
  test.Step();
  EXPECT_EQ(phases, (std::vector<std::string>{"Update", "NextFrame+Esc", "LateUpdate", "AfterUpdate", "Canvas",
                                              "EndOfFrame", "Destroy"}));
}

TEST(FrameTest, ApplicationNotificationsReachRunningComponents) {
  phases.clear();
  testkit::TestEngine test;
  GameObject::Create("a")->AddComponent<PhaseProbe>();
  auto* off = GameObject::Create("b");
  off->AddComponent<PhaseProbe>();
  // With "b" inactive, one probe is left to answer. A doubled entry in the list would mean that
  // inactive objects are notified too.
  off->SetActive(false);
  test.engine().SendApplicationPause(true);
  test.engine().SendApplicationPause(false);
  test.engine().SendApplicationFocus(false);
  test.engine().SendApplicationQuit();
  EXPECT_EQ(phases, (std::vector<std::string>{"Pause", "Resume", "Blur", "Quit"}));
}

TEST(ClassDeclTest, DeclarationsDescribeMembersAndTheBaseChain) {
  const ClassInfo& probe = ClassOf<PhaseProbe>();
  EXPECT_EQ(probe.name, "PhaseProbe");
  EXPECT_EQ(probe.base, &Component::StaticClass());
  // Depth counts the steps up the base chain: one to Component, two to Object.
  EXPECT_EQ(probe.depth, 2);
  EXPECT_TRUE(probe.IsA(Object::StaticClass()));
  EXPECT_FALSE(Component::StaticClass().IsA(probe));
  EXPECT_TRUE(RectTransform::StaticClass().IsA(Transform::StaticClass()));
  // A null addComponent marks a class that cannot be added through its ClassInfo; RectTransform
  // has a factory, Component has none.
  EXPECT_EQ(RectTransform::StaticClass().addComponent != nullptr, true);
  EXPECT_EQ(Component::StaticClass().addComponent, nullptr) << "no factory for an abstract base use";

  // Members come in the order Declare names them, and only the class's own are listed: Component
  // has described members as well, yet the count stays at 2.
  auto members = ClassDescriber::Describe(probe);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].kind, "field");
  EXPECT_EQ(members[0].name, "counter");
  EXPECT_EQ(members[1].kind, "method");
  auto transform = ClassDescriber::Describe(Component::StaticClass());
  EXPECT_EQ(transform[0].kind, "readonly property");

  InstallClasses<PhaseProbe>();
  EXPECT_EQ(ClassRegistry::Find("PhaseProbe"), &probe);
  EXPECT_EQ(ClassRegistry::Find("NoSuchClass"), nullptr);

  testkit::TestEngine test;
  auto* go = GameObject::Create("by-class");
  Component* made = go->AddComponent(probe);
  ASSERT_NE(made, nullptr);
  // The transform is on the object from its creation, so it comes before the added probe and is
  // the first component that matches the base class.
  EXPECT_EQ(go->GetComponent(Component::StaticClass()), go->transform()) << "base classes match in order";
  EXPECT_EQ(go->GetComponent<PhaseProbe>(), made);
  EXPECT_EQ(made->GetClass().name, "PhaseProbe");
}

TEST(SettingsTest, ReadsTheDevelopmentSettings) {
  Settings s = Settings::LoadFile(testkit::SourceDir() / "config/dev-settings.json");
  for (auto key : Settings::RequiredKeys()) EXPECT_TRUE(s.Has(key)) << key;
  // Only lengths are compared, so a failed check prints a number and not the key's text.
  EXPECT_EQ(s.Text("script_key").size(), 6u);
  EXPECT_EQ(s.Text("macro_key").size(), 9u);
  EXPECT_EQ(s.Text("table_key").size(), 7u);
  EXPECT_TRUE(s.Boolean("lua_debugger", false));
  EXPECT_EQ(s.Integer("no_such_key", 42), 42);
}

TEST(SettingsTest, ErrorsNameTheKeyButNeverTheValue) {
  const std::string secret = "s3cr3t-value";
  // Holds the required entries except script_key, so that the first cases can leave it out or
  // spoil it. It also carries the secret, which gives the leak check below something to find.
  std::string base = R"("macro_key":"123456789","table_key":"1234567","genius_number":7,)"
                     R"("gm_password_hash":"pbkdf2-sha256$1000$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",)"
                     R"("user_center_client_key":")" + secret + R"(","bugly_app_id_android":"a","bugly_app_id_ios":"i")";
  const std::string full = base + R"(,"script_key":"abcdef")";
  struct Case {
    std::string json, fragment;
  };
  // Cases built on "full" append an entry, often repeating a key it already has; the later one
  // must win for the error to appear. Some values sit just past a limit: 4294967296 is 2^32, one
  // above the largest unsigned 32-bit number, and "12345678" is one character short of 9. "abcdé"
  // takes 6 bytes in UTF-8, so a byte count alone would let it through and the ASCII rule has to
  // refuse it.
  std::vector<Case> cases = {
      {"{" + base + "}", "key \"script_key\" is missing"},
      {"{" + base + R"(,"script_key":5})", "key \"script_key\" must be a text"},
      {"{" + base + R"(,"script_key":"ab"})", "key \"script_key\" must be 6 printable ASCII characters"},
      {"{" + base + R"(,"script_key":"abcdé"})", "key \"script_key\" must be 6 printable ASCII characters"},
      {"{" + full + R"(,"macro_key":"12345678"})", "key \"macro_key\" must be 9"},
      {"{" + full + R"(,"genius_number":-1})", "\"genius_number\" must be an unsigned 32-bit"},
      {"{" + full + R"(,"genius_number":4294967296})", "\"genius_number\" must be an unsigned 32-bit"},
      {"{" + full + R"(,"lua_debugger":"yes"})", "key \"lua_debugger\" must be true or false"},
      {"{" + full + R"(,"net_max_frame_bytes":"x"})", "key \"net_max_frame_bytes\" must be an integer"},
      {"{" + full + R"(,"net_max_frame_bytes":-5})", "key \"net_max_frame_bytes\" must be an integer from 4"},
      {"{" + full + R"(,"net_max_frame_bytes":1.5})", "key \"net_max_frame_bytes\" must be an integer"},
      {"{" + full + R"(,"download_max_bytes":0})", "key \"download_max_bytes\" must be an integer from 1"},
      {"{" + full + R"(,"download_min_rate_seconds":0})", "key \"download_min_rate_seconds\""},
      {"{" + full + R"(,"manifest_public_key":"s3cr3t-value"})", "key \"manifest_public_key\" must be the Base64 of a 32-byte key"},
      {"{" + full + R"(,"manifest_public_key":"AAAA"})", "key \"manifest_public_key\" must be the Base64"},
      {"{" + full + R"(,"gm_password_hash":"s3cr3t-value"})", "key \"gm_password_hash\" must have the form"},
      {"{" + full + R"(,"gm_password_hash":"pbkdf2-sha256$0$c2FsdA==$AAAA"})", "key \"gm_password_hash\" must have the form"},
      {"{" + full + R"(,"bugly_app_id_ios":""})", "key \"bugly_app_id_ios\" must not be empty"},
      {"[1,2]", "must hold a JSON object"},
      {"{not json", "is not valid JSON"},
  };
  for (auto& c : cases) {
    try {
      // Reaching the next line means that nothing was thrown. An exception of another type is not
      // caught here and fails the test as well.
      Settings::Parse(c.json, "test.json");
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("test.json"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << "a value leaked: " << e.what();
    }
  }
  // The control case: "full" alone parses, so the failures above come from the entry each case
  // appends.
  EXPECT_NO_THROW(Settings::Parse("{" + full + "}", "test.json"));
  EXPECT_THROW(Settings::LoadFile("/nonexistent/settings.json"), SettingsError);
}

TEST(RandomTest, SeededRangesAreRepeatableAndInclusive) {
  Random::InitState(7);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::Range(-1.0f, 1.0f));
  // The same seed must replay the same sequence, so the floats are compared exactly and not within
  // a tolerance.
  Random::InitState(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Range(-1.0f, 1.0f), first[static_cast<size_t>(i)]);
  for (int i = 0; i < 1000; ++i) {
    float v = Random::Range(2.0f, 3.0f);
    ASSERT_GE(v, 2.0f);
    ASSERT_LE(v, 3.0f);
    // The integer range leaves out its upper bound, giving 0, 1 or 2, while the float range above
    // may return 3.0 itself.
    int n = Random::Range(0, 3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
  }
  // An empty integer range returns its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
