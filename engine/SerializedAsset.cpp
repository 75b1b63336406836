/*
 * Reads assets from JSON documents and writes them back, both through the class entries of
 * AuthoredClasses. FromJson checks the document's outer form, creates the named class, applies the
 * values and then runs OnAfterLoad. ToJson drives AuthoredWriter, which grows a JSON tree while a
 * stack of pointers tracks the containers still open.
 */
#include "engine/SerializedAsset.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

std::string SerializedAsset::ClassNameOf(std::string_view json) {
  // With exceptions turned off, bad JSON parses to a discarded value, which is not an object and
  // so gives the empty name.
  Json doc = Json::parse(json, nullptr, false);
  if (!doc.is_object()) return {};
  auto it = doc.find("class");
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<SerializedAsset> SerializedAsset::FromJson(std::string_view json, std::string name,
                                                           const AssetLookup& lookup, std::string* error) {
  auto fail = [&](std::string text) -> std::shared_ptr<SerializedAsset> {
    if (error) *error = "asset '" + name + "': " + text;
    return nullptr;
  };
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object() || !doc.contains("class") || !doc["class"].is_string())
    return fail("expects an object with a \"class\" text");
  std::string className = doc["class"].get<std::string>();
  const AuthoredClass* cls = AuthoredClasses::Find(className);
  // The IsA test is what makes the static cast below valid, since create may belong to a class of
  // another base.
  if (!cls || !cls->create || !cls->info->IsA(SerializedAsset::StaticClass()))
    return fail("'" + className + "' is not a known serialised-asset class");
  // Other keys are refused, so a misspelt "value" is reported instead of leaving the fields at
  // their defaults.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "class" && it.key() != "values") return fail("unexpected key \"" + it.key() + "\"");
  // A document without "values" is read as if it held an empty object. It is static because
  // `values` only refers to it.
  static const Json kEmpty = Json::object();
  const Json& values = doc.contains("values") ? doc["values"] : kEmpty;
  auto object = cls->create();
  auto asset = std::static_pointer_cast<SerializedAsset>(object);
  AssetLookupContext context(lookup);
  // An AuthoredError from the values or from OnAfterLoad becomes a null result with its text;
  // other exceptions pass through to the caller.
  try {
    cls->apply(asset.get(), AuthoredValue(&values, &context, className));
    if (!name.empty()) asset->SetName(name);
    asset->OnAfterLoad();
  } catch (const AuthoredError& e) {
    return fail(e.what());
  }
  return asset;
}

std::string SerializedAsset::ToJson(const SerializedAsset& asset) {
  const AuthoredClass* cls = AuthoredClasses::Find(asset.GetClass());
  if (!cls || !cls->write)
    throw AuthoredError("'" + std::string(asset.GetClass().name) + "' is in no installed class list");
  AuthoredWriter writer;
  writer.BeginObject();
  writer.Key("class");
  writer.Text(asset.GetClass().name);
  writer.Key("values");
  cls->write(asset, writer);
  writer.End();
  return writer.Dump();
}

// ---------------------------------------------------------------------------------------------
// AuthoredWriter: a stack of open containers; Key names the next value of the innermost object.

struct AuthoredWriter::Impl {
  Json root;
  // Points into root. Only the innermost container grows, so the elements that outer pointers
  // refer to are not moved while they are open.
  std::vector<Json*> open;
  std::string key;
  bool hasRoot = false;

  void Put(Json value) {
    if (open.empty()) {
      root = std::move(value);
      hasRoot = true;
      // Only BeginArray and BeginObject set pendingOpen. AssetRef also puts an object, but a
      // finished one, so it must not be pushed here.
      if (root.is_structured() && pendingOpen) open.push_back(&root);
      pendingOpen = false;
      return;
    }
    Json& top = *open.back();
    Json* placed;
    if (top.is_array()) {
      top.push_back(std::move(value));
      placed = &top.back();
    } else {
      // The key is kept after use, so each value in an object needs its own Key call first;
      // without one it overwrites the previous value.
      placed = &(top[key] = std::move(value));
    }
    if (placed->is_structured() && placed->empty() && pendingOpen) open.push_back(placed);
    pendingOpen = false;
  }
  bool pendingOpen = false;
};

AuthoredWriter::AuthoredWriter() : impl_(std::make_unique<Impl>()) {}
AuthoredWriter::AuthoredWriter(References* references) : impl_(std::make_unique<Impl>()), references_(references) {}
const void* AuthoredWriter::document() const { return &impl_->root; }
AuthoredWriter::~AuthoredWriter() = default;
void AuthoredWriter::Null() { impl_->Put(nullptr); }
void AuthoredWriter::Bool(bool v) { impl_->Put(v); }
void AuthoredWriter::Integer(int64_t v) { impl_->Put(v); }
void AuthoredWriter::Unsigned(uint64_t v) { impl_->Put(v); }
void AuthoredWriter::Real(double v) { impl_->Put(v); }
void AuthoredWriter::Text(std::string_view v) { impl_->Put(std::string(v)); }
void AuthoredWriter::AssetRef(std::string_view name) { impl_->Put(Json{{"asset", std::string(name)}}); }
void AuthoredWriter::BeginArray() {
  impl_->pendingOpen = true;
  impl_->Put(Json::array());
}
void AuthoredWriter::BeginObject() {
  impl_->pendingOpen = true;
  impl_->Put(Json::object());
}
void AuthoredWriter::Key(std::string_view key) { impl_->key = std::string(key); }
// Must be called once for each BeginArray or BeginObject, or later values land in the wrong
// container. With nothing open it does nothing.
void AuthoredWriter::End() {
  if (!impl_->open.empty()) impl_->open.pop_back();
}
std::string AuthoredWriter::Dump() const { return impl_->root.dump(1, '\t'); }

}  // namespace engine
