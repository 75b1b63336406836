/*
 * Turns a JSON document for one object tree, or for a scene of several, into nodes checked against
 * the authored class declarations, and builds live GameObjects from them as often as asked.
 * Parsing fills a shared Impl in fixed passes: read the nodes, index the ids, then check the
 * values and load the assets. Instantiation takes two passes per root: Build creates an inactive
 * tree, then Apply sets the values, with references resolved to the new objects. Capture goes the
 * other way: it writes a live tree as such a document and sends it through the same parser.
 */
#include "engine/ObjectTemplate.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Transform.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Bounds the recursion of ParseNode, and so of the later walks over the parsed nodes. A root has
// depth 0, so an object at depth 64 is accepted and one at 65 fails.
constexpr int kMaxDepth = 64;
// Counted across all roots of a document, because a single Parser reads them; the 100000th object
// passes and the next one fails.
constexpr size_t kMaxNodes = 100000;

// One entry of a node's component list. After ParseComponent returns, cls is not null and can be
// added to an object; values stays null when the entry has none, and then nothing is checked or
// applied for it.
struct ComponentSpec {
  const AuthoredClass* cls = nullptr;
  std::string id;
  const Json* values = nullptr;
};

// The Json pointers lead into Impl::doc rather than owning copies, so a node is usable only while
// that document lives unchanged.
struct Node {
  std::string name;
  std::string id;
  bool active = true;
  bool rect = false;
  const Json* values = nullptr;     // the GameObject's own
  const Json* transform = nullptr;  // its Transform's or RectTransform's
  std::vector<ComponentSpec> components;
  std::vector<Node> children;
};

// What an id names: a node, or one of its components.
struct IdTarget {
  const Node* node = nullptr;
  // -1 names the object itself; otherwise this indexes node->components, which leaves out the
  // transform.
  int component = -1;
};

}  // namespace

// The members depend on each other by address: nodes point into doc, and ids point at nodes inside
// roots. Once the ids are filled, neither doc nor the node vectors may change, and a copied Impl
// would still point into the first one.
struct ObjectTemplate::Impl {
  Json doc;
  bool scene = false;
  std::vector<Node> roots;
  std::map<std::string, IdTarget, std::less<>> ids;
  std::map<std::string, Weak<Object>, std::less<>> externals;  // copies of live trees: objects outside
  // Filled while checking and only read while instantiating. The shared pointers keep the loaded
  // assets alive as long as the template.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Object>, std::less<>> assets;  // (name, class)
};

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
  throw AuthoredError(where.empty() ? problem : where + ": " + problem);
}

const ClassInfo& TransformClass(const Node& node) {
  return node.rect ? RectTransform::StaticClass() : Transform::StaticClass();
}

// The structural classes are always authored, installed lists or not.
const AuthoredClass* TransformRecord(const Node& node) {
  return node.rect ? &AuthoredClasses::RecordOf<RectTransform>() : &AuthoredClasses::RecordOf<Transform>();
}

// Whether the object an id names can stand for a reference of class `want`.
bool Fits(const IdTarget& t, const ClassInfo& want) {
  // An id on a component also serves where a GameObject is wanted; InstanceContext then hands out
  // the component's object. It never stands for a sibling component.
  if (t.component >= 0) {
    const ClassInfo& cls = *t.node->components[static_cast<size_t>(t.component)].cls->info;
    return cls.IsA(want) || GameObject::StaticClass().IsA(want);
  }
  // An id on an object is looser: it can stand for the object, its transform, or a component of
  // the wanted class. InstanceContext::ResolveObject must accept the same cases, or a document
  // that passed the check would fail when instantiated.
  if (GameObject::StaticClass().IsA(want) || TransformClass(*t.node).IsA(want)) return true;
  for (auto& c : t.node->components)
    if (c.cls->info->IsA(want)) return true;
  return false;
}

// Fills an Impl from its own doc. ParseNode must have run for all roots before IndexIds, and
// IndexIds for all roots before CheckValues, since a value may refer to an object that comes later
// in the document.
class Parser {
 public:
  Parser(ObjectTemplate::Impl& impl, const AssetLookup& lookup) : impl_(impl), lookup_(lookup) {}

  void ParseNode(const Json& j, Node& node, const std::string& where, int depth) {
    if (depth > kMaxDepth) Fail(where, "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
    if (++count_ > kMaxNodes) Fail(where, "more than " + std::to_string(kMaxNodes) + " objects");
    if (!j.is_object()) Fail(where, "an object must be a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      // The path grows with the descent, so an error names its exact place, such as
      // "root.children[2].components[0].class: expects a text".
      std::string at = where + "." + key;
      if (key == "name") node.name = Text(v, at);
      else if (key == "id") node.id = Text(v, at);
      else if (key == "active") node.active = Bool(v, at);
      else if (key == "rect") node.rect = Bool(v, at);
      else if (key == "values") node.values = &Obj(v, at);
      else if (key == "transform") node.transform = &Obj(v, at);
      else if (key == "components") {
        if (!v.is_array()) Fail(at, "expects a list");
        for (size_t i = 0; i < v.size(); ++i) node.components.push_back(ParseComponent(v[i], at + "[" + std::to_string(i) + "]"));
      } else if (key == "children") {
        if (!v.is_array()) Fail(at, "expects a list");
        // Sized once before descending, so the reference passed to each recursive call stays valid
        // and the nodes already have their final addresses.
        node.children.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) ParseNode(v[i], node.children[i], at + "[" + std::to_string(i) + "]", depth + 1);
      } else {
        Fail(at, "unknown key");
      }
    }
  }

  // Ids are indexed once the tree is complete (node addresses no longer move).
  void IndexIds(const Node& node, const std::string& where) {
    // An empty id means the object cannot be referred to, so any number of objects may go without
    // one.
    if (!node.id.empty()) AddId(node.id, {&node, -1}, where);
    for (size_t i = 0; i < node.components.size(); ++i)
      if (!node.components[i].id.empty()) AddId(node.components[i].id, {&node, static_cast<int>(i)}, where);
    for (auto& child : node.children) IndexIds(child, where + "/" + child.name);
  }

  void CheckValues(const Node& node, const std::string& where, AuthoredContext& context);

 private:
  void AddId(const std::string& id, IdTarget target, const std::string& where) {
    // Objects and components of all roots share one id space; emplace leaves the first entry alone
    // and reports the second as a failure.
    if (!impl_.ids.emplace(id, target).second) Fail(where, "id \"" + id + "\" is used twice");
  }

  ComponentSpec ParseComponent(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "a component must be a JSON object");
    ComponentSpec component;
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string at = where + "." + it.key();
      if (it.key() == "class") {
        std::string name = Text(it.value(), at);
        component.cls = AuthoredClasses::Find(name);
        if (!component.cls) Fail(at, "unknown class '" + name + "' (in no installed class list)");
        // Transforms are refused here because GameObject::Create already supplies one, chosen by
        // the node's "rect" flag.
        if (!component.cls->info->addComponent || component.cls->info->IsA(Transform::StaticClass()))
          Fail(at, "'" + name + "' cannot be added as a component");
      } else if (it.key() == "id") {
        component.id = Text(it.value(), at);
      } else if (it.key() == "values") {
        component.values = &Obj(it.value(), at);
      } else {
        Fail(at, "unknown key");
      }
    }
    // Tested after the loop because "class" may stand anywhere among the keys.
    if (!component.cls) Fail(where, "a component needs a \"class\"");
    return component;
  }

  static std::string Text(const Json& v, const std::string& at) {
    if (!v.is_string()) Fail(at, "expects a text");
    return v.get<std::string>();
  }
  static bool Bool(const Json& v, const std::string& at) {
    if (!v.is_boolean()) Fail(at, "expects a boolean");
    return v.get<bool>();
  }
  static const Json& Obj(const Json& v, const std::string& at) {
    if (!v.is_object()) Fail(at, "expects an object");
    return v;
  }

  ObjectTemplate::Impl& impl_;
  const AssetLookup& lookup_;
  size_t count_ = 0;
};

// Resolves references while checking a document: ids must exist and fit; assets are loaded now.
class CheckContext : public AuthoredContext {
 public:
  CheckContext(ObjectTemplate::Impl& impl, const AssetLookup& lookup) : impl_(impl), lookup_(lookup) {}
  Object* ResolveObject(std::string_view id, const ClassInfo& want) override {
    auto it = impl_.ids.find(id);
    if (it == impl_.ids.end()) {
      if (impl_.externals.count(id)) return nullptr;  // checked when it was captured
      throw AuthoredError("no object with id \"" + std::string(id) + "\"");
    }
    // The result is null even on success: no instance exists yet, so the check speaks only by
    // throwing.
    if (!Fits(it->second, want))
      throw AuthoredError("object \"" + std::string(id) + "\" has no " + std::string(want.name));
    return nullptr;
  }
  std::shared_ptr<Object> ResolveAsset(std::string_view name, const ClassInfo& want) override {
    auto key = std::make_pair(std::string(name), std::string(want.name));
    // Keyed by name and class, so the same name asked for as two classes makes two entries, while
    // repeated references to one asset call the lookup once.
    if (auto it = impl_.assets.find(key); it != impl_.assets.end()) return it->second;
    // An empty lookup is allowed; a document that refers to an asset then fails with "not found".
    auto asset = lookup_ ? lookup_(name, want) : nullptr;
    if (!asset) throw AuthoredError("asset '" + std::string(name) + "' (" + std::string(want.name) + ") not found");
    impl_.assets.emplace(std::move(key), asset);
    return asset;
  }

 private:
  ObjectTemplate::Impl& impl_;
  const AssetLookup& lookup_;
};

// Runs the authored values through the same declarations that Apply uses, but with a null target,
// as there is no object to set. Bad values and references thus surface as an AuthoredError at
// parse time.
void Parser::CheckValues(const Node& node, const std::string& where, AuthoredContext& context) {
  if (node.values) AuthoredClasses::RecordOf<GameObject>().apply(nullptr, AuthoredValue(node.values, &context, where));
  if (node.transform)
    TransformRecord(node)->apply(nullptr, AuthoredValue(node.transform, &context, where + ".transform"));
  for (size_t i = 0; i < node.components.size(); ++i)
    if (const ComponentSpec& c = node.components[i]; c.values)
      c.cls->apply(nullptr, AuthoredValue(c.values, &context, where + "." + std::string(c.cls->info->name)));
  for (auto& child : node.children) CheckValues(child, where + "/" + child.name, context);
}

// Resolves references of one instantiation to its new objects.
class InstanceContext : public AuthoredContext {
 public:
  explicit InstanceContext(const ObjectTemplate::Impl& impl) : impl_(impl) {}
  // Filled by Build and read by Apply and ResolveObject. The node addresses serve as keys, which
  // works because the Impl is const by then.
  std::map<const Node*, GameObject*> objects;

  Object* ResolveObject(std::string_view id, const ClassInfo& want) override {
    auto it = impl_.ids.find(id);
    if (it == impl_.ids.end()) {
      auto ext = impl_.externals.find(id);
      if (ext == impl_.externals.end()) throw AuthoredError("no object with id \"" + std::string(id) + "\"");
      return ext->second.get();  // the same outside object as the original's (null once destroyed)
    }
    GameObject* go = objects.at(it->second.node);
    if (it->second.component >= 0) {
      // Slot 0 of a live object holds its transform, so authored component 0 is live component 1.
      // This relies on Build adding the components in document order.
      Component* c = go->components()[1 + static_cast<size_t>(it->second.component)].get();
      if (c->GetClass().IsA(want)) return c;
      return go;  // Fits allowed only the component or its object
    }
    // Tried in the order object, transform, component, so a class that several of them satisfy
    // resolves to the earliest.
    if (GameObject::StaticClass().IsA(want)) return go;
    if (go->transform()->GetClass().IsA(want)) return go->transform();
    if (Component* c = go->GetComponent(want)) return c;
    throw AuthoredError("object \"" + std::string(id) + "\" has no " + std::string(want.name));
  }
  std::shared_ptr<Object> ResolveAsset(std::string_view name, const ClassInfo& want) override {
    auto it = impl_.assets.find(std::make_pair(std::string(name), std::string(want.name)));
    if (it == impl_.assets.end()) throw AuthoredError("asset '" + std::string(name) + "' was not loaded");
    return it->second;
  }

 private:
  const ObjectTemplate::Impl& impl_;
};

// Creates the objects and components without setting any authored value but the name. The whole
// tree has to exist before Apply starts, because a value may refer to a node further on.
GameObject* Build(const Node& node, Transform* parent, InstanceContext& context) {
  GameObject* go = GameObject::Create(node.name, node.rect);
  // Children need no such call: they hang under the inactive root and so stay asleep with it.
  if (!parent) go->SetActive(false);  // nothing wakes before every value is in place
  else go->transform()->SetParent(parent, false);
  context.objects[&node] = go;
  for (auto& c : node.components) go->AddComponent(*c.cls->info);
  for (auto& child : node.children) Build(child, go->transform(), context);
  return go;
}

// Second pass over a built tree, visiting nodes in the order of Build. The paths it passes on
// match those of CheckValues, so an error reads the same in both.
void Apply(const Node& node, InstanceContext& context, const std::string& where) {
  GameObject* go = context.objects.at(&node);
  if (node.values) AuthoredClasses::RecordOf<GameObject>().apply(go, AuthoredValue(node.values, &context, where));
  if (node.transform)
    TransformRecord(node)
        ->apply(go->transform(), AuthoredValue(node.transform, &context, where + ".transform"));
  for (size_t i = 0; i < node.components.size(); ++i)
    if (const ComponentSpec& c = node.components[i]; c.values)
      c.cls->apply(go->components()[1 + i].get(), AuthoredValue(c.values, &context, where + "." + std::string(c.cls->info->name)));
  for (auto& child : node.children) Apply(child, context, where + "/" + child.name);
  // Runs after the children's own values and subtrees are done. The root's flag is not touched
  // here; InstantiateAll sets it last, which is what wakes the tree.
  for (auto& child : node.children) context.objects.at(&child)->SetActive(child.active);
}

}  // namespace

ObjectTemplate::ObjectTemplate() = default;
ObjectTemplate::~ObjectTemplate() = default;

// Before a document is attached, impl_ is null and the object reports no scene and no roots.
bool ObjectTemplate::isScene() const { return impl_ && impl_->scene; }
size_t ObjectTemplate::rootCount() const { return impl_ ? impl_->roots.size() : 0; }

namespace {
// Checks `impl->doc` and fills the rest of `impl`; throws AuthoredError.
void ParseDocument(ObjectTemplate::Impl& impl, const AssetLookup& lookup) {
  const Json& doc = impl.doc;
  if (doc.is_discarded()) throw AuthoredError("not valid JSON");
  // The tests depend on their order: operator[] on a const Json needs an existing key, so contains
  // has to come first.
  if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_string())
    throw AuthoredError("expects an object with a \"format\"");
  std::string format = doc["format"].get<std::string>();
  if (format != "redoubt-template" && format != "redoubt-scene") throw AuthoredError("unknown format \"" + format + "\"");
  impl.scene = format == "redoubt-scene";
  // Only a JSON integer is accepted, so 1 passes while 1.0 and "1" fail.
  if (!doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<int64_t>() != ObjectTemplate::kFormatVersion)
    throw AuthoredError("unsupported version (this engine reads version " + std::to_string(ObjectTemplate::kFormatVersion) + ")");
  Parser parser(impl, lookup);
  // Format and version were read ahead of this loop, so the order of the top-level keys does not
  // matter.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    if (key == "format" || key == "version") continue;
    if (!impl.scene && key == "root") {
      impl.roots.resize(1);
      parser.ParseNode(it.value(), impl.roots[0], "root", 0);
    } else if (impl.scene && key == "roots") {
      if (!it.value().is_array()) throw AuthoredError("roots: expects a list");
      impl.roots.resize(it.value().size());
      for (size_t i = 0; i < impl.roots.size(); ++i)
        parser.ParseNode(it.value()[i], impl.roots[i], "roots[" + std::to_string(i) + "]", 0);
    } else {
      throw AuthoredError(key + ": unknown key");
    }
  }
  // Only templates need a root; a scene with an empty or absent "roots" list is valid and
  // instantiates to nothing.
  if (!impl.scene && impl.roots.empty()) throw AuthoredError("a template needs a \"root\"");
  for (auto& root : impl.roots) parser.IndexIds(root, root.name);
  CheckContext context(impl, lookup);
  for (auto& root : impl.roots) parser.CheckValues(root, root.name, context);
}
}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::Parse(std::string_view json, std::string name, const AssetLookup& lookup,
                                                      std::string* error) {
  // Filled apart from the result and attached only after all checks pass, so callers never receive
  // a half-read template.
  auto impl = std::make_shared<Impl>();
  try {
    // The false argument makes the parser return a discarded value instead of throwing its own
    // exception type; ParseDocument turns that into an AuthoredError.
    impl->doc = Json::parse(json, nullptr, false);
    ParseDocument(*impl, lookup);
  } catch (const AuthoredError& e) {
    if (error) *error = "template '" + name + "': " + e.what();
    return nullptr;
  }
  auto result = std::make_shared<ObjectTemplate>();
  result->SetName(std::move(name));
  result->impl_ = std::move(impl);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Copies of live trees: the tree is written as a document through the same declarations, with
// references inside it as ids, references outside it kept, and assets kept by pointer.

namespace {

// Supplies the names for references met while a live tree is written. NameIds must have filled ids
// for the whole tree first, or an inner reference would be taken for an outside one.
class LiveReferences : public AuthoredWriter::References {
 public:
  std::map<const Object*, std::string> ids;  // objects of the tree (a Transform maps to its object's id)
  std::map<std::string, Weak<Object>, std::less<>> externals;
  std::map<std::string, std::shared_ptr<Object>, std::less<>> assets;

  void WriteObject(AuthoredWriter& w, const Object& object) override {
    std::string id;
    if (auto it = ids.find(&object); it != ids.end()) {
      id = it->second;
    } else {
      id = "#x" + std::to_string(externals.size());
      // Held weakly, so a template does not keep outside objects alive. The const_cast only
      // changes the pointer type; nothing is modified here.
      externals.emplace(id, const_cast<Object*>(&object));
    }
    w.BeginObject();
    w.Key("ref");
    w.Text(id);
    w.End();
  }
  void WriteAsset(AuthoredWriter& w, const std::shared_ptr<Object>& asset) override {
    // Numbered by map size, so each written reference gets a fresh key, even when the same asset
    // appears twice.
    std::string key = "#a" + std::to_string(assets.size());
    assets.emplace(key, asset);
    w.AssetRef(key);
  }
};

// Numbers come from the map size, which only grows, so they are unique but have gaps: a root with
// two components gets #g0, #c2 and #c3, and its first child #g4.
void NameIds(const GameObject& go, LiveReferences& refs) {
  std::string id = "#g" + std::to_string(refs.ids.size());
  refs.ids[&go] = id;
  // A transform has no id of its own in the format. It shares its object's, and the wanted class
  // picks the transform out again on resolving.
  refs.ids[go.transform()] = id;
  for (size_t i = 1; i < go.components().size(); ++i)
    refs.ids[go.components()[i].get()] = "#c" + std::to_string(refs.ids.size());
  for (Transform* child : go.transform()->children()) NameIds(*child->gameObject(), refs);
}

template <class V>
void WriteKey(AuthoredWriter& w, std::string_view key, const V& value) {
  w.Key(key);
  authored::Write(w, value);
}

void WriteNode(AuthoredWriter& w, const GameObject& go, LiveReferences& refs) {
  w.BeginObject();
  WriteKey(w, "name", go.name());
  WriteKey(w, "id", refs.ids.at(&go));
  WriteKey(w, "active", go.activeSelf());
  RectTransform* rect = go.rectTransform();
  WriteKey(w, "rect", rect != nullptr);
  WriteKey(w, "values", std::map<std::string, int>{{"layer", go.layer()}});
  // Only the placement: the transform's other setters (parent, world position) belong to the tree.
  w.Key("transform");
  w.BeginObject();
  if (rect) {
    WriteKey(w, "anchorMin", rect->anchorMin());
    WriteKey(w, "anchorMax", rect->anchorMax());
    WriteKey(w, "pivot", rect->pivot());
    WriteKey(w, "sizeDelta", rect->sizeDelta());
    WriteKey(w, "anchoredPosition", rect->anchoredPosition());
  }
  WriteKey(w, "localPosition", go.transform()->localPosition());
  WriteKey(w, "localRotation", go.transform()->localRotation());
  WriteKey(w, "localScale", go.transform()->localScale());
  w.End();
  w.Key("components");
  w.BeginArray();
  // Slot 0 is the transform, already written above under its own key.
  for (size_t i = 1; i < go.components().size(); ++i) {
    const Component& c = *go.components()[i];
    const AuthoredClass* cls = AuthoredClasses::Find(c.GetClass());
    // Throwing gives up the whole copy; Capture turns it into an error text and a null result.
    if (!cls || !cls->write)
      throw AuthoredError("'" + std::string(c.GetClass().name) + "' is in no installed class list");
    w.BeginObject();
    WriteKey(w, "class", std::string(c.GetClass().name));
    WriteKey(w, "id", refs.ids.at(&c));
    w.Key("values");
    cls->write(c, w);
    w.End();
  }
  w.End();
  w.Key("children");
  w.BeginArray();
  for (Transform* child : go.transform()->children()) WriteNode(w, *child->gameObject(), refs);
  w.End();
  w.End();
}

}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::Capture(const GameObject& original, std::string* error) {
  auto impl = std::make_shared<Impl>();
  try {
    LiveReferences refs;
    NameIds(original, refs);
    AuthoredWriter w(&refs);
    w.BeginObject();
    WriteKey(w, "format", std::string("redoubt-template"));
    WriteKey(w, "version", kFormatVersion);
    w.Key("root");
    WriteNode(w, original, refs);
    w.End();
    // Copied because the writer ends with this block while the nodes will point into impl->doc.
    // The cast relies on the writer building the same Json type.
    impl->doc = *static_cast<const Json*>(w.document());
    // Has to happen before ParseDocument, whose reference check accepts "#x" ids only if they are
    // listed here.
    impl->externals = std::move(refs.externals);
    // Serves assets from the pointers just collected, so nothing is loaded again. The class can be
    // ignored because each key belongs to one reference.
    AssetLookup lookup = [&refs](std::string_view key, const ClassInfo&) -> std::shared_ptr<Object> {
      auto it = refs.assets.find(key);
      return it == refs.assets.end() ? nullptr : it->second;
    };
    // A captured tree meets the same limits as a loaded document, so one nested deeper than
    // kMaxDepth cannot be copied.
    ParseDocument(*impl, lookup);
  } catch (const AuthoredError& e) {
    if (error) *error = "copy of '" + original.name() + "': " + e.what();
    return nullptr;
  }
  auto result = std::make_shared<ObjectTemplate>();
  result->SetName(original.name());
  result->impl_ = std::move(impl);
  return result;
}

std::vector<GameObject*> ObjectTemplate::InstantiateAll(Transform* parent) const {
  std::vector<GameObject*> out;
  if (!impl_) return out;
  for (auto& root : impl_->roots) {
    InstanceContext context(*impl_);
    GameObject* go = nullptr;
    try {
      go = Build(root, nullptr, context);
      Apply(root, context, root.name);
    } catch (const std::exception& e) {
      // Checked at parse time; a class whose setters throw still leaves nothing behind.
      if (go) Object::DestroyImmediate(go);
      Log::Error("Cannot instantiate '" + name() + "': " + e.what());
      for (GameObject* made : out) Object::DestroyImmediate(made);
      return {};
    }
    // Attached while still inactive, so components wake with their final parent in place.
    if (parent) go->transform()->SetParent(parent, false);
    // Both flags must be set: a root authored inactive stays so whatever active_ says, and active_
    // set to false holds back an active one.
    go->SetActive(root.active && active_);
    out.push_back(go);
  }
  return out;
}

GameObject* ObjectTemplate::Instantiate(Transform* parent) const {
  if (!impl_ || impl_->roots.empty()) return nullptr;
  auto all = InstantiateAll(parent);
  return all.empty() ? nullptr : all.front();
}

GameObject* Instantiate(const ObjectTemplate& original, Transform* parent) { return original.Instantiate(parent); }

// Captures afresh on each call. To make many copies of one object, capturing once and
// instantiating that template avoids repeating the write and the checks.
GameObject* Instantiate(const GameObject& original, Transform* parent) {
  std::string error;
  auto copy = ObjectTemplate::Capture(original, &error);
  if (!copy) {
    Log::Error("Cannot instantiate '" + original.name() + "': " + error);
    return nullptr;
  }
  return copy->Instantiate(parent);
}

}  // namespace engine
