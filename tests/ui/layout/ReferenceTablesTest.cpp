// Object reference tables, the named-constant table, the repeater, renderer orders and material
// switching; their templates load, instantiate and round-trip; and the scripts' view of them.
#include <gtest/gtest.h>

#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "startup/HostClasses.h"
#include "tests/testkit/TestKit.h"
#include "ui/layout/MaterialSwitcher.h"
#include "ui/layout/ReferHashMap.h"
#include "ui/layout/SetRendererQueue.h"
#include "ui/layout/VariedChildren.h"

using namespace engine;

namespace redoubt {
namespace {

// Exercises small components that keep tables of references, named constants, clones, renderer
// orders and materials on game objects. Calls go straight to the components first, then through
// JSON templates that are parsed, instantiated and captured again, and last through a Lua script.
// The fixture supplies a running engine, a log capture and a root object named Panel, under which
// most tests hang their own small hierarchy. Components read fields the test fills in directly, so
// those fields have to be set before the call that uses them, or before the object wakes.
class Tables : public ::testing::Test {
 protected:
  Tables() {
    // Runs after the members below are initialised, so the engine is already up when the classes
    // are installed.
    InstallClassLists();
  }
  GameObject* Under(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // The callback answers null to every lookup, so these templates can use only references to their
  // own objects. A failed parse reports its error but still returns null, hence the ASSERT_NE in
  // the callers before they go on.
  std::shared_ptr<ObjectTemplate> Parse(const std::string& json) {
    std::string error;
    auto t = ObjectTemplate::Parse(json, "panel", [](std::string_view, const ClassInfo&) { return nullptr; }, &error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  }

  // Declared first because members are built in order and destroyed in reverse: the engine has to
  // exist before Panel is created and must outlast the log capture.
  testkit::TestEngine te;
  LogCapture log;
  GameObject* panel = GameObject::Create("Panel", true);
};

}  // namespace

TEST_F(Tables, GetFindsTheFirstEntryOfAName) {
  auto* refs = panel->AddComponent<ReferGameObjects>();
  GameObject* a = Under(panel, "a");
  GameObject* b = Under(panel, "b");
  // The two lists run in parallel: names[i] labels monos[i]. "btn" stands at 0 and 2 with
  // different objects, so a search from the back would give b instead of a.
  refs->names = {"btn", "icon", "btn"};
  refs->monos = {a, b->transform(), b};
  EXPECT_EQ(refs->Get("btn"), a);
  // An entry comes back as the kind of object that was stored, here the transform and not its game
  // object.
  EXPECT_EQ(refs->Get("icon"), b->transform());
  EXPECT_TRUE(refs->HasKey("icon"));
  EXPECT_FALSE(refs->HasKey("nope"));
  EXPECT_EQ(refs->Get("nope"), nullptr);
  // The message starts with the owning object's name, joined to the class name without a space.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "PanelReferGameObjects : not found the key [nope]"));
  EXPECT_EQ(refs->Length(), 3);

  refs->Destroy();
  EXPECT_TRUE(refs->isDestroyed);
  EXPECT_EQ(refs->Length(), 0);
  // Refilled by hand to make a second run visible: if Destroy cleared the list again, Length would
  // drop from 1 to 0.
  refs->monos = {a};
  refs->Destroy();  // done already: nothing changes
  EXPECT_EQ(refs->Length(), 1);
}

TEST_F(Tables, HashMapGivesIntegersOrText) {
  auto* map = panel->AddComponent<ReferHashMap>();
  auto entry = [](const char* type, const char* key, const char* text, int i) {
    ReferHashMapKeyValue v;
    v.type = type;
    v.key = key;
    v.stringValue = text;
    v.intValue = i;
    return v;
  };
  // One entry per rule: an int whose text must be ignored, a float and a bool kept as text, a
  // second "count" that must lose to the first, and a type the table does not support.
  map->values = {entry("int", "count", "x", 7), entry("float", "speed", "0.5", 0), entry("bool", "on", "True", 0),
                 entry("string", "count", "dup", 1), entry("vector", "odd", "1,2", 0)};
  // For type int the answer is intValue, 7, and the text "x" plays no part. The later "count"
  // entry is logged and dropped.
  EXPECT_EQ(map->Get("count"), (std::variant<int, std::string>(7)));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Duplicate ReferHashMapKeyValue Key Error count"));
  // Floats are not parsed: the caller gets the text "0.5" and converts it itself.
  EXPECT_EQ(map->Get("speed"), (std::variant<int, std::string>(std::string("0.5"))));
  EXPECT_EQ(map->Get("on"), (std::variant<int, std::string>(std::string("True"))));
  // The key exists, but its type "vector" is not in allTypeString, so the result is the same as
  // for a missing key.
  EXPECT_EQ(map->Get("odd"), std::nullopt);
  EXPECT_EQ(map->Get("missing"), std::nullopt);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Cant Find ReferHashMapKeyValue Key Error missing"));
  // Five lookups have run by now. Rebuilding the index on each would have logged the duplicate
  // five times.
  EXPECT_EQ(log.Count(LogLevel::Error, "Duplicate"), 1) << "the index is built once";
  EXPECT_EQ(ReferHashMapKeyValue::allTypeString, (std::vector<std::string>{"string", "int", "float", "bool"}));
}

TEST_F(Tables, RepeaterKeepsItsClonesAndShowsCount) {
  GameObject* list = Under(panel, "list");
  auto* repeater = list->AddComponent<VariedChildren>();
  GameObject* item = Under(list, "item");
  auto* base = item->AddComponent<ReferGameObjects>();
  base->names = {"self"};
  // The template refers to itself, so each clone can be checked for a reference moved to the clone
  // rather than one still aimed at the template.
  base->monos = {item};
  repeater->cbase = base;

  repeater->SetCount(3);
  // Only clones are counted; the template stays a separate, hidden child of the list.
  ASSERT_EQ(repeater->children.size(), 3u);
  EXPECT_FALSE(item->activeSelf()) << "the template is hidden";
  for (int i = 0; i < 3; ++i) {
    ReferGameObjects* clone = repeater->GetItem(i);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->gameObject()->activeSelf());
    EXPECT_EQ(clone->transform()->parent(), list->transform());
    EXPECT_EQ(clone->Get("self"), clone->gameObject()) << "references point into the clone";
  }
  // Shrinking hides the surplus clones and keeps them: three remain in children, with only index 0
  // visible.
  repeater->SetCount(1);
  EXPECT_EQ(repeater->children.size(), 3u);
  EXPECT_TRUE(repeater->GetItem(0)->gameObject()->activeSelf());
  EXPECT_FALSE(repeater->GetItem(2)->gameObject()->activeSelf());
  // Valid indices run over all clones made, hidden ones included, so 0 to 2 here; either side of
  // that gives null.
  EXPECT_EQ(repeater->GetItem(3), nullptr);
  EXPECT_EQ(repeater->GetItem(-1), nullptr);

  // With keepShow at its default, a count of zero hides the repeater's own object as well.
  repeater->SetCount(0);
  EXPECT_FALSE(list->activeSelf());
  // Shown again by hand, because once keepShow is set SetCount no longer touches the list's own
  // state.
  list->SetActive(true);
  repeater->keepShow = true;  // the repeater's own visibility is left alone
  repeater->SetCount(2);
  EXPECT_TRUE(repeater->GetItem(1)->gameObject()->activeSelf());
  repeater->SetCount(0);  // kept shown, and no clone left visible
  EXPECT_TRUE(list->activeSelf());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(repeater->GetItem(i)->gameObject()->activeSelf()) << i;
}

TEST_F(Tables, RepeaterRebuildsItsLayoutAtOnce) {
  Screen::SetSize(800, 600);
  GameObject* ui = GameObject::Create("UIRoot", true);
  ui->AddComponent<Canvas>();
  GameObject* list = GameObject::Create("list", true);
  list->transform()->SetParent(ui->transform(), false);
  list->rectTransform()->SetSizeDelta({300, 100});
  auto* row = list->AddComponent<HorizontalLayoutGroup>();
  // Without width control or forced expansion the items keep their own 50 units, and the unused
  // part of the 300 is not shared out between them.
  row->SetChildControlWidth(false);
  row->SetChildForceExpandWidth(false);
  auto* repeater = list->AddComponent<VariedChildren>();
  GameObject* item = GameObject::Create("item", true);
  item->transform()->SetParent(list->transform(), false);
  item->rectTransform()->SetSizeDelta({50, 50});
  repeater->cbase = item->AddComponent<ReferGameObjects>();
  // The layout group is found on the repeater's own object.
  EXPECT_EQ(repeater->layout(), row);
  repeater->SetCount(2);
  // Laid out before any frame: the second clone is 50 to the right of the first.
  auto x = [&](int i) { return repeater->GetItem(i)->gameObject()->rectTransform()->GetWorldCorners()[0].x; };
  EXPECT_FLOAT_EQ(x(1) - x(0), 50);
  // Switches the layout group off, not the repeater itself.
  repeater->SetLayoutEnable(false);
  EXPECT_FALSE(row->enabled());
}

TEST_F(Tables, RendererOrdersAndMaterialSwitching) {
  GameObject* effect = Under(panel, "effect");
  auto* r1 = effect->AddComponent<Renderer>();
  GameObject* hidden = Under(effect, "hidden");
  hidden->SetActive(false);
  auto* r2 = hidden->AddComponent<Renderer>();
  // Called on the class, with no queue component present: it reaches the renderer on the object
  // and those below it.
  SetRendererQueue::SetOrder(effect, 42);
  EXPECT_EQ(r1->sortingOrder, 42);
  EXPECT_EQ(r2->sortingOrder, 42) << "inactive renderers too";

  // A queue with an order applies it to itself when created.
  GameObject* other = Under(panel, "other");
  auto* r3 = Under(other, "mesh")->AddComponent<Renderer>();
  // Switched off while the component is added, so that sortingOrder can be set before it wakes. On
  // an active object it would wake with the default order, and the 7 would come too late.
  other->SetActive(false);
  other->AddComponent<SetRendererQueue>()->sortingOrder = 7;
  other->SetActive(true);
  EXPECT_EQ(r3->sortingOrder, 7);

  auto* switcher = hidden->AddComponent<MaterialSwitcher>();
  auto m0 = std::make_shared<Material>("A"), m1 = std::make_shared<Material>("B");
  switcher->mats = {m0, m1};
  // The switcher sits on an inactive object, so it has to find its renderer without having been
  // woken.
  EXPECT_EQ(switcher->render(), r2);
  EXPECT_EQ(switcher->SwitchMat(1), m1);
  EXPECT_EQ(r2->sharedMaterial(), m1);
  EXPECT_EQ(switcher->index, 1);
  // With two materials, 2 is the first index out of range. A refused switch returns null and
  // leaves both index and the renderer's material as they were.
  EXPECT_EQ(switcher->SwitchMat(2), nullptr);
  EXPECT_EQ(switcher->SwitchMat(-1), nullptr) << "negative indices are out of range";
  EXPECT_EQ(switcher->index, 1);
  EXPECT_EQ(r2->sharedMaterial(), m1);
}

TEST_F(Tables, TemplatesWithTheKitsClassesRoundTrip) {
  // Each "ref" names the "id" of an object in the same template: "t" is the title, "l" the list.
  auto tpl = Parse(R"({"format":"redoubt-template","version":1,"root":{"name":"Panel","rect":true,
    "components":[
      {"class":"ReferGameObjects","values":{"names":["title","list"],"monos":[{"ref":"t"},{"ref":"l"}]}},
      {"class":"ReferHashMap","values":{"values":[{"type":"float","key":"speed","stringValue":"0.5"}]}}],
    "children":[
      {"name":"title","id":"t","rect":true},
      {"name":"list","id":"l","rect":true,"components":[{"class":"VariedChildren","values":{"keepShow":true}},
                                                        {"class":"MaterialSwitcher","values":{"index":0}},
                                                        {"class":"SetRendererQueue","values":{"sortingOrder":-1}}]}]}})");
  ASSERT_NE(tpl, nullptr);
  GameObject* copy = tpl->Instantiate();
  ASSERT_NE(copy, nullptr);
  auto* refs = copy->GetComponent<ReferGameObjects>();
  ASSERT_NE(refs, nullptr);
  // The reference has to lead to the copy's own child, found here independently by its path.
  EXPECT_EQ(refs->Get("title"), copy->transform()->Find("title")->gameObject());
  EXPECT_EQ(copy->GetComponent<ReferHashMap>()->Get("speed"), (std::variant<int, std::string>(std::string("0.5"))));
  EXPECT_TRUE(copy->transform()->Find("list")->gameObject()->GetComponent<VariedChildren>()->keepShow);

  // Captured again, the copy gives the same values.
  auto again = ObjectTemplate::Capture(*copy);
  ASSERT_NE(again, nullptr);
  GameObject* second = again->Instantiate();
  // Compared with the second copy's own child: a capture that kept pointers into the first copy
  // would fail here.
  EXPECT_EQ(second->GetComponent<ReferGameObjects>()->Get("list"), second->transform()->Find("list")->gameObject());
}

TEST_F(Tables, AnAuthoredQueueOrdersItsRenderersWhenTheCopyFirstWakes) {
  auto tpl = Parse(R"({"format":"redoubt-template","version":1,"root":{"name":"Effect",
    "components":[{"class":"SetRendererQueue","values":{"sortingOrder":12}}],
    "children":[{"name":"glow","components":[{"class":"SpriteRenderer","values":{"sortingOrder":3}}]},
                {"name":"spark","active":false,"components":[{"class":"Renderer"}]}]}})");
  ASSERT_NE(tpl, nullptr);
  // The root's queue wakes during this call, and its 12 has to replace the 3 authored on glow, so
  // the children must already exist by then.
  GameObject* copy = tpl->Instantiate();
  ASSERT_NE(copy, nullptr);
  // Asking for Renderer also finds the SpriteRenderer.
  EXPECT_EQ(copy->transform()->Find("glow")->gameObject()->GetComponent<Renderer>()->sortingOrder, 12);
  EXPECT_EQ(copy->transform()->Find("spark")->gameObject()->GetComponent<Renderer>()->sortingOrder, 12)
      << "inactive renderers too";
  // Setting its order must not switch the inactive child on.
  EXPECT_FALSE(copy->transform()->Find("spark")->gameObject()->activeSelf());
  // The default (-1) leaves authored orders alone.
  copy->GetComponent<SetRendererQueue>()->sortingOrder = -1;
  // Put back by hand, since the queue has already overwritten it with 12. The capture then holds 3
  // beside a queue of -1.
  copy->transform()->Find("glow")->gameObject()->GetComponent<Renderer>()->sortingOrder = 3;
  GameObject* plain = ObjectTemplate::Capture(*copy)->Instantiate();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->transform()->Find("glow")->gameObject()->GetComponent<Renderer>()->sortingOrder, 3);
}

TEST_F(Tables, ScriptsSeeTheTablesAsDeclared) {
  // Local to the test, so the script server is gone before the fixture's engine shuts down.
  bind::LuaServer lua;
  lua.Init();
  auto* refs = panel->AddComponent<ReferGameObjects>();
  refs->names = {"me"};
  refs->monos = {panel};
  auto* map = panel->AddComponent<ReferHashMap>();
  ReferHashMapKeyValue n;
  n.type = "int";
  n.key = "n";
  n.intValue = 3;
  map->values = {n};
  // A failed assert in the script makes RunString return false, and lastError says which one.
  // Length is read as a property here although C++ calls it as a method, a missing key arrives as
  // nil, and SaveCache keeps a Lua table under a name for GetCache.
  EXPECT_TRUE(lua.RunString(R"LUA(
    local p = GameObject.Find("Panel")
    local refs = p:GetComponent(ReferGameObjects)
    assert(refs:Get("me") == p)
    assert(refs.Length == 1 and refs:HasKey("me"))
    refs:SaveCache("t", {x = 1})
    assert(refs:GetCache("t").x == 1 and refs:GetCache("none") == nil)
    local map = p:GetComponent(ReferHashMap)
    assert(map:Get("n") == 3)
    assert(map:Get("gone") == nil)
  )LUA", "=test")) << lua.lastError();
}

}  // namespace redoubt
