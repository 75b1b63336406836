// Object templates and serialised assets: authored values through the class declarations.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/ClassList.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/RectTransform.h"
#include "engine/SerializedAsset.h"
#include "engine/TextAsset.h"
#include "engine/Transform.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;

// Templates give this enum by its number: "mode": 2 in kPanel comes back as Mode::Fast.
enum class Mode { Off = 0, Slow = 1, Fast = 2 };

// A plain value type with no base class, id or name, written inline wherever it is used. Gauge
// holds it directly and in a list, Sheet in a list and behind a shared_ptr. A key it does not
// declare is refused with the whole path, as in "Gauge.padding.right".
struct Padding {
  REDOUBT_PLAIN_CLASS(Padding)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::left>("left");
    d.template field<&Self::top>("top");
  }
  int left = 0;
  int top = 0;
};

// Carries members of many kinds so that one template can exercise them together. The strings given
// in Declare are the keys spelled out by kPanel, by the refused documents and by the expected
// messages, so a key cannot be renamed here alone. labelAtAwake and speedSets are left out of
// Declare: they are not authored values but record what loading did.
class Gauge : public Component {
  REDOUBT_CLASS(Gauge, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::flag>("flag");
    d.template field<&Self::small>("small");
    d.template field<&Self::big>("big");
    d.template field<&Self::ratio>("ratio");
    d.template field<&Self::label>("label");
    d.template field<&Self::offset>("offset");
    d.template field<&Self::position>("position");
    d.template field<&Self::tint>("tint");
    d.template field<&Self::area>("area");
    d.template field<&Self::turn>("turn");
    d.template field<&Self::mode>("mode");
    d.template field<&Self::steps>("steps");
    d.template field<&Self::names>("names");
    d.template field<&Self::table>("table");
    d.template field<&Self::padding>("padding");
    d.template field<&Self::paddings>("paddings");
    d.template field<&Self::target>("target");
    d.template field<&Self::peer>("peer");
    d.template field<&Self::anchor>("anchor");
    d.template field<&Self::note>("note");
    // Declared, yet a callback has no authored form: a value for it is refused with a message of
    // its own, and a copied tree gets an empty function.
    d.template field<&Self::onChange>("onChange");
    // Written through SetSpeed instead of straight into speed_, so speedSets shows how often
    // loading called the setter.
    d.template property<&Self::speed, &Self::SetSpeed>("speed");
    // With no setter there is nothing to write through, so a template that names this key gets the
    // same message as for an unknown one.
    d.template property<&Self::speed, nullptr>("readonlySpeed");
    d.template method<&Self::SetSpeed>("SetSpeedMethod");
  }

  // Keeps the label as it stood when Awake ran. Anything but "not awake" proves that Awake ran,
  // and the authored text proves that the values were set before it.
  void Awake() override { labelAtAwake = label; }
  float speed() const { return speed_; }
  void SetSpeed(float s) {
    speed_ = s;
    ++speedSets;
  }

  bool flag = false;
  // Holds -128 to 127, so -5 loads, while 300 must be refused and not wrapped to 44.
  int8_t small = 0;
  // The authored 4000000000 lies above the largest signed 32-bit value, 2147483647, so it survives
  // only if the reader does not squeeze it through an int. A value of -1 is refused.
  uint32_t big = 0;
  double ratio = 0;
  std::string label;
  Vector2 offset;
  Vector3 position;
  Color tint;
  Rect area;
  Quaternion turn;
  Mode mode = Mode::Off;
  std::vector<int> steps;
  std::vector<std::string> names;
  std::map<std::string, int> table;
  Padding padding;
  std::vector<Padding> paddings;
  // For these three references the member's type decides what a {"ref": id} stores. With the id
  // "icon", target gets the GameObject and anchor gets its Transform. peer needs a Gauge, so an id
  // whose object has none fails the parse.
  Weak<GameObject> target;
  Weak<Gauge> peer;
  Transform* anchor = nullptr;
  std::shared_ptr<TextAsset> note;
  std::function<void()> onChange;
  std::string labelAtAwake = "not awake";
  int speedSets = 0;

 private:
  float speed_ = 0;
};

// The asset counterpart of Gauge: its declared members make the round trip through JSON, while
// index is rebuilt from rows on every load and so never needs to be written.
class Sheet : public SerializedAsset {
  REDOUBT_CLASS(Sheet, SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::version>("version");
    d.template field<&Self::rows>("rows");
    d.template field<&Self::paddings>("paddings");
    d.template field<&Self::shared>("shared");
    d.template field<&Self::weights>("weights");
    d.template field<&Self::note>("note");
  }
  // Depends on rows being filled before it is called. The rows "a", "b", "c" give the positions 0,
  // 1 and 2; if a row occurred twice, the later position would replace the earlier one.
  void OnAfterLoad() override {
    for (size_t i = 0; i < rows.size(); ++i) index[rows[i]] = static_cast<int>(i);
  }
  std::string version;
  std::vector<std::string> rows;
  std::vector<Padding> paddings;
  // Authored inline like a direct Padding, so loading has to create the object: {"left": 9} ends
  // as a non-null pointer whose left is 9.
  std::shared_ptr<Padding> shared;
  std::map<std::string, double> weights;
  std::shared_ptr<TextAsset> note;
  std::map<std::string, int> index;  // not declared: built after loading
};

// Members are destroyed in reverse order, so lookup_ and note_ go before engine_, which outlives
// the objects the tests hold here. Keep engine_ first when adding members.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes the classes known by name to templates and assets. Stray is not in this list, and the
    // test of copying an unregistered component depends on that.
    InstallClasses<Gauge, Sheet>();
    note_ = std::make_shared<TextAsset>("note", ToBytes("hello"));
    // Counts each request, even one that finds nothing, so tests can tell when lookups happen. The
    // note is handed out only if TextAsset is the requested type or derives from it; the null
    // returned otherwise becomes the "asset 'gone' (TextAsset) not found" error. The lambda
    // captures this, so it must not outlive the fixture.
    lookup_ = [this](std::string_view name, const ClassInfo& type) -> std::shared_ptr<Object> {
      ++lookups_;
      if (name == "note" && TextAsset::StaticClass().IsA(type)) return note_;
      return nullptr;
    };
  }

  // The fixed name "panel" turns up in the prefix of every parse error, which the refusal test
  // checks.
  std::shared_ptr<ObjectTemplate> Parse(const std::string& json, std::string* error = nullptr) {
    return ObjectTemplate::Parse(json, "panel", lookup_, error);
  }

  testkit::TestEngine engine_;
  std::shared_ptr<TextAsset> note_;
  AssetLookup lookup_;
  int lookups_ = 0;
};

// References here point forwards and both ways: "main" names "icon" and "other" before either
// appears in the text, and "other" names "main" in return. They can therefore be resolved only
// once the whole tree is known. Ids may belong to an object ("icon") or to a component ("other").
const char* kPanel = R"({
  "format": "redoubt-template", "version": 1,
  "root": {
    "name": "Panel", "id": "panel", "rect": true,
    "values": {"layer": 5},
    "transform": {"sizeDelta": [300, 200], "anchoredPosition": [10, 20]},
    "components": [{"class": "Gauge", "id": "main", "values": {
      "flag": true, "small": -5, "big": 4000000000, "ratio": 0.25, "label": "中文 text",
      "offset": [1, 2], "position": [1, 2, 3], "tint": "#ff000080", "area": [0, 0, 64, 32],
      "turn": [0, 0, 90], "mode": 2, "steps": [1, 2, 3], "names": ["a", "b"], "table": {"x": 1, "y": 2},
      "padding": {"left": 7}, "paddings": [{"left": 1, "top": 2}, {}],
      "target": {"ref": "icon"}, "peer": {"ref": "other"}, "anchor": {"ref": "icon"},
      "note": {"asset": "note"}, "speed": 3.5
    }}],
    "children": [
      {"name": "Icon", "id": "icon", "active": false, "transform": {"localPosition": [4, 5, 6]}},
      {"name": "Other", "components": [{"class": "Gauge", "id": "other", "values": {"enabled": false, "peer": {"ref": "main"}}}]}
    ]
  }
})";

TEST_F(TemplateTest, InstantiateSetsEveryKindOfAuthoredValue) {
  std::string error;
  auto t = Parse(kPanel, &error);
  ASSERT_TRUE(t) << error;
  GameObject* root = t->Instantiate();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name(), "Panel");
  EXPECT_EQ(root->layer(), 5);
  ASSERT_TRUE(root->rectTransform());
  EXPECT_EQ(root->rectTransform()->sizeDelta(), (Vector2{300, 200}));
  EXPECT_EQ(root->rectTransform()->anchoredPosition(), (Vector2{10, 20}));

  auto* g = root->GetComponent<Gauge>();
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->flag);
  EXPECT_EQ(g->small, -5);
  EXPECT_EQ(g->big, 4000000000u);
  EXPECT_DOUBLE_EQ(g->ratio, 0.25);
  EXPECT_EQ(g->label, "中文 text");
  EXPECT_EQ(g->offset, (Vector2{1, 2}));
  EXPECT_EQ(g->position, (Vector3{1, 2, 3}));
  EXPECT_FLOAT_EQ(g->tint.r, 1.0f);
  // The last two digits of #ff000080 are the alpha: hex 80 is 128, so 128/255 or about 0.502.
  EXPECT_FLOAT_EQ(g->tint.a, 128.0f / 255.0f);
  EXPECT_EQ(g->area, (Rect{0, 0, 64, 32}));
  // Three authored numbers are angles in degrees. A quarter turn about z takes (1, 0, 0) to (0, 1,
  // 0), so y is compared with 1, with a tolerance for rounding.
  EXPECT_NEAR(g->turn.Rotate({1, 0, 0}).y, 1.0f, 1e-5f);  // 90° about z
  EXPECT_EQ(g->mode, Mode::Fast);
  EXPECT_EQ(g->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(g->table, (std::map<std::string, int>{{"x", 1}, {"y", 2}}));
  EXPECT_EQ(g->padding.left, 7);
  ASSERT_EQ(g->paddings.size(), 2u);
  EXPECT_EQ(g->paddings[0].top, 2);
  EXPECT_EQ(g->note, note_);
  EXPECT_FLOAT_EQ(g->speed(), 3.5f);
  // One authored value means one setter call; a second would show that loading applies properties
  // twice.
  EXPECT_EQ(g->speedSets, 1);
  // Awake ran after every value was in place.
  EXPECT_EQ(g->labelAtAwake, "中文 text");

  Transform* icon = root->transform()->Find("Icon");
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->gameObject()->activeSelf());
  EXPECT_EQ(icon->localPosition(), (Vector3{4, 5, 6}));
  EXPECT_EQ(g->target.get(), icon->gameObject());
  EXPECT_EQ(g->anchor, icon);
  auto* other = root->transform()->Find("Other")->gameObject()->GetComponent<Gauge>();
  EXPECT_EQ(g->peer.get(), other);
  EXPECT_EQ(other->peer.get(), g);
  // "enabled" is not in Gauge's own Declare, so this also shows that keys inherited from the base
  // class can be authored.
  EXPECT_FALSE(other->enabled());
}

// The second instance hangs under the first, so everything in b is also below a. Only the checks
// against b can tell the two trees apart: the target of gb must be inside b, and that of ga must
// not.
TEST_F(TemplateTest, EachInstanceRefersToItsOwnObjects) {
  auto t = Parse(kPanel);
  ASSERT_TRUE(t);
  EXPECT_EQ(lookups_, 1);  // assets are looked up once, when the template is read
  GameObject* a = t->Instantiate();
  GameObject* b = t->Instantiate(a->transform());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->transform()->parent(), a->transform());
  auto* ga = a->GetComponent<Gauge>();
  auto* gb = b->GetComponent<Gauge>();
  EXPECT_NE(ga, gb);
  EXPECT_TRUE(gb->target->transform()->IsChildOf(b->transform()));
  EXPECT_TRUE(ga->target->transform()->IsChildOf(a->transform()));
  EXPECT_FALSE(ga->target->transform()->IsChildOf(b->transform()));
  EXPECT_EQ(ga->note, gb->note);
  // Instantiating twice asked for nothing more: both instances share the asset found while
  // parsing.
  EXPECT_EQ(lookups_, 1);
}

// The flag is set on the template, before any instance exists. Instantiate therefore never has an
// active root, and Awake waits for the later SetActive(true), by which time the label has been
// set.
TEST_F(TemplateTest, AnInactiveTemplateGivesInactiveInstancesThatWakeWhenActivated) {
  auto t = Parse(kPanel);
  ASSERT_TRUE(t);
  t->SetActive(false);
  GameObject* root = t->Instantiate();
  EXPECT_FALSE(root->activeSelf());
  auto* g = root->GetComponent<Gauge>();
  EXPECT_EQ(g->labelAtAwake, "not awake");
  root->SetActive(true);
  EXPECT_EQ(g->labelAtAwake, "中文 text");
}

TEST_F(TemplateTest, DocumentsThatDoNotCheckAreRefusedWithTheirPlace) {
  // Builds a document around one Gauge. extraRootKeys is spliced in right after the root's id, so
  // it must begin with a comma, as in ,"children":[{"id":"r"}]. The root's id is "r", which that
  // example repeats to provoke the duplicate error.
  auto doc = [](const std::string& gaugeValues, const std::string& extraRootKeys = "") {
    return R"({"format":"redoubt-template","version":1,"root":{"name":"R","id":"r")" + extraRootKeys +
           R"(,"components":[{"class":"Gauge","values":)" + gaugeValues + "}]}}";
  };
  // Each document has one fault, and the fragment holds the telling part of its message. Where a
  // place is given it is a path, with list positions counted from zero: in [1,"two"] the wrong
  // entry is steps[1].
  struct Case {
    std::string json;
    std::string fragment;
  } cases[] = {
      {"{not json", "not valid JSON"},
      {R"({"format":"other","version":1})", "unknown format"},
      {R"({"format":"redoubt-template","version":2,"root":{}})", "unsupported version"},
      {R"({"format":"redoubt-template","version":1})", "needs a \"root\""},
      {R"({"format":"redoubt-template","version":1,"root":{"components":[{"class":"Nope"}]}})", "unknown class 'Nope'"},
      {R"({"format":"redoubt-template","version":1,"root":{"components":[{"class":"Transform"}]}})", "cannot be added"},
      {R"({"format":"redoubt-template","version":1,"root":{"nmae":"x"}})", "root.nmae: unknown key"},
      {doc(R"({"lable":"x"})"), "Gauge.lable: Gauge has no settable field or property"},
      {doc(R"({"readonlySpeed":1})"), "readonlySpeed: Gauge has no settable"},
      {doc(R"({"SetSpeedMethod":1})"), "SetSpeedMethod: Gauge has no settable"},
      {doc(R"({"onChange":1})"), "onChange: this member cannot be authored"},
      {doc(R"({"label":5})"), "Gauge.label: expects a text, found an integer"},
      {doc(R"({"small":300})"), "Gauge.small: integer 300 is out of range"},
      {doc(R"({"big":-1})"), "Gauge.big: expects a non-negative integer"},
      {doc(R"({"ratio":"fast"})"), "expects a number"},
      {doc(R"({"steps":[1,"two"]})"), "Gauge.steps[1]: expects an integer"},
      {doc(R"({"offset":[1]})"), "Gauge.offset: expects a list of 2 numbers"},
      {doc(R"({"tint":"#12345"})"), "expects a colour"},
      {doc(R"({"padding":{"right":1}})"), "Gauge.padding.right: Padding has no settable"},
      {doc(R"({"target":{"ref":"missing"}})"), "no object with id \"missing\""},
      {doc(R"({"peer":{"ref":"c"}})", R"(,"children":[{"id":"c"}])"), "object \"c\" has no Gauge"},
      {doc(R"({"target":"r"})"), "expects a reference"},
      {doc(R"({"note":{"asset":"gone"}})"), "asset 'gone' (TextAsset) not found"},
      {doc(R"({})", R"(,"children":[{"id":"r"}])"), "id \"r\" is used twice"},
      {R"({"format":"redoubt-template","version":1,"root":{"values":{"activeSelf":false}}})",
       "activeSelf: GameObject has no settable"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << "error: " << error << "\nwanted: " << c.fragment;
    // rfind with position 0 can match only at the very start, so this checks the prefix and not
    // merely that the text occurs somewhere.
    EXPECT_EQ(error.rfind("template 'panel': ", 0), 0u) << error;
  }
}

// Each round opens an object and a list, so 5000 rounds nest 10000 containers deep. The limit has
// to act while descending; a plain recursive reader could run out of stack before reporting
// anything.
TEST_F(TemplateTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string json = R"({"format":"redoubt-template","version":1,"root":)";
  for (int i = 0; i < 5000; ++i) json += R"({"children":[)";
  json += "{}";
  for (int i = 0; i < 5000; ++i) json += "]}";
  json += "}";
  std::string error;
  EXPECT_FALSE(Parse(json, &error));
  EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
}

TEST_F(TemplateTest, ScenesHoldSeveralRoots) {
  // A scene differs from a template by its format name and by a "roots" list in place of the
  // single "root". The instances come back in the order of that list.
  auto t = Parse(R"({"format":"redoubt-scene","version":1,"roots":[{"name":"A"},{"name":"B","active":false}]})");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->isScene());
  auto roots = t->InstantiateAll();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "A");
  EXPECT_FALSE(roots[1]->activeSelf());
}

TEST_F(TemplateTest, ALiveTreeIsCopiedWithItsValuesAndItsOwnReferences) {
  auto t = Parse(kPanel);
  ASSERT_TRUE(t);
  GameObject* original = t->Instantiate();
  GameObject* outside = GameObject::Create("Outside");
  auto* g = original->GetComponent<Gauge>();
  // These changes are made after instantiation, so a copy that shows them must have read the live
  // objects and not the template they came from.
  g->label = "changed at run time";
  g->steps = {9};
  g->anchor = outside->transform();  // a reference that leaves the tree
  int calls = 0;
  g->onChange = [&] { ++calls; };
  original->rectTransform()->SetSizeDelta({50, 60});

  GameObject* parent = GameObject::Create("Parent");
  GameObject* copy = engine::Instantiate(*original, parent->transform());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(copy->name(), "Panel");
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->rectTransform()->sizeDelta(), (Vector2{50, 60}));
  EXPECT_EQ(copy->rectTransform()->anchoredPosition(), (Vector2{10, 20}));

  auto* c = copy->GetComponent<Gauge>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->label, "changed at run time");
  // The original woke with the authored label, so its own labelAtAwake still holds the old text.
  // The new text here can only come from the copy's own Awake, run after its values were set.
  EXPECT_EQ(c->labelAtAwake, "changed at run time");
  EXPECT_EQ(c->steps, (std::vector<int>{9}));
  EXPECT_EQ(c->table, g->table);
  EXPECT_EQ(c->paddings.size(), 2u);
  EXPECT_EQ(c->note, note_);                          // assets are shared
  EXPECT_EQ(c->anchor, outside->transform());         // outside references are kept
  EXPECT_FALSE(c->onChange);                          // callbacks are not authored values
  Transform* icon = copy->transform()->Find("Icon");
  EXPECT_EQ(c->target.get(), icon->gameObject());     // inside references point into the copy
  EXPECT_FALSE(icon->gameObject()->activeSelf());
  EXPECT_EQ(icon->localPosition(), (Vector3{4, 5, 6}));
  auto* other = copy->transform()->Find("Other")->gameObject()->GetComponent<Gauge>();
  EXPECT_EQ(c->peer.get(), other);
  EXPECT_EQ(other->peer.get(), c);
  EXPECT_FALSE(other->enabled());

  original->SetActive(false);
  EXPECT_FALSE(engine::Instantiate(*original)->activeSelf());  // a copy of an inactive tree is inactive
}

// Can be added to an object directly, but is in no installed class list, so it cannot be copied by
// way of its declaration.
class Stray : public Component {
  REDOUBT_CLASS(Stray, Component)
 public:
  template <class D>
  static void Declare(D&) {}
};

// The failure must leave nothing behind. The child gives the tree a second object, so a partly
// built copy would show in the object count taken just before the attempt.
TEST_F(TemplateTest, CopyingATreeWithAnUnregisteredComponentFailsWhole) {
  GameObject* original = GameObject::Create("Holder");
  GameObject::Create("Child")->transform()->SetParent(original->transform(), false);
  original->AddComponent<Stray>();
  size_t before = engine_.engine().objectCount();
  // Must exist before the call, since it is the call that logs the error.
  LogCapture log;
  EXPECT_FALSE(engine::Instantiate(*original));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot instantiate 'Holder': copy of 'Holder': 'Stray' is in no installed class list"));
  EXPECT_EQ(engine_.engine().objectCount(), before);
}

TEST_F(TemplateTest, SerialisedAssetsRoundTripThroughTheirDeclaration) {
  std::string error;
  auto asset = SerializedAsset::FromJson(R"({"class":"Sheet","values":{
      "version":"1.2.3","rows":["a","b","c"],"paddings":[{"left":1},{"top":2}],
      "shared":{"left":9},"weights":{"w":0.5},"note":{"asset":"note"}}})",
                                         "sheet", lookup_, &error);
  ASSERT_TRUE(asset) << error;
  auto sheet = std::dynamic_pointer_cast<Sheet>(asset);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->name(), "sheet");
  EXPECT_EQ(sheet->version, "1.2.3");
  EXPECT_EQ(sheet->index.at("c"), 2);  // OnAfterLoad ran
  ASSERT_TRUE(sheet->shared);
  EXPECT_EQ(sheet->shared->left, 9);
  EXPECT_EQ(sheet->note, note_);

  // The output has to name the note in a form the lookup can resolve again, since the second load
  // must end up with the same note_ object.
  std::string json = SerializedAsset::ToJson(*sheet);
  auto again = std::dynamic_pointer_cast<Sheet>(SerializedAsset::FromJson(json, "sheet", lookup_, &error));
  ASSERT_TRUE(again) << error << "\n" << json;
  EXPECT_EQ(again->rows, sheet->rows);
  EXPECT_EQ(again->paddings[1].top, 2);
  EXPECT_EQ(again->shared->left, 9);
  EXPECT_EQ(again->weights, sheet->weights);
  EXPECT_EQ(again->note, note_);
  // Writing, loading and writing again must give the same text, character for character, so
  // nothing in the output may depend on the particular object or load.
  EXPECT_EQ(SerializedAsset::ToJson(*again), json);  // stable output
}

TEST_F(TemplateTest, SerialisedAssetErrorsNameTheAsset) {
  // Gauge is an installed class but not a SerializedAsset, and it gets the same answer as a name
  // nobody knows. Unknown keys beside "class" and "values" are refused too, not ignored.
  struct Case {
    std::string json;
    std::string fragment;
  } cases[] = {
      {"[]", "expects an object with a \"class\""},
      {R"({"class":"Nope"})", "'Nope' is not a known serialised-asset class"},
      {R"({"class":"Gauge"})", "'Gauge' is not a known serialised-asset class"},
      {R"({"class":"Sheet","extra":1})", "unexpected key \"extra\""},
      {R"({"class":"Sheet","values":{"rows":"a"}})", "Sheet.rows: expects a list"},
  };
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(SerializedAsset::FromJson(c.json, "cfg", lookup_, &error)) << c.json;
    EXPECT_NE(error.find("asset 'cfg': "), std::string::npos) << error;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

}  // namespace
