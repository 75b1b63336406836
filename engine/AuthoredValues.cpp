/*
 * Reads parsed JSON through small views and turns each wrong kind, size or range into an
 * AuthoredError that names its place. A view points at a JSON node, its parent view and the shared
 * context, so Member and At walk downwards while Path climbs back up to word the error. The
 * templates in the header call these accessors for each declared member, then RejectUnknown looks
 * for leftover names. A lock-guarded registry maps class names to the records that do this work
 * type-erased.
 */
#include "engine/AuthoredValues.h"

#include "engine/Hex.h"
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>

#include "engine/RectTransform.h"
#include "engine/Transform.h"

namespace engine {

Object* AssetLookupContext::ResolveObject(std::string_view, const ClassInfo&) {
  throw AuthoredError("assets cannot refer to scene objects");
}

std::shared_ptr<Object> AssetLookupContext::ResolveAsset(std::string_view name, const ClassInfo& want) {
  // An empty lookup function counts as an asset not found. The context holds the function by
  // reference, so it must outlive the context.
  auto asset = lookup_ ? lookup_(name, want) : nullptr;
  if (!asset) throw AuthoredError("asset '" + std::string(name) + "' (" + std::string(want.name) + ") not found");
  return asset;
}
namespace {

using Json = nlohmann::ordered_json;

// The header keeps the node as a plain pointer to stay free of the JSON library. The cast holds
// only for an ordered_json; a pointer to an ordinary nlohmann::json would be another type.
const Json& J(const void* p) { return *static_cast<const Json*>(p); }

const char* KindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a real number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

}  // namespace

bool AuthoredValue::IsNull() const { return J(json_).is_null(); }
bool AuthoredValue::IsObject() const { return J(json_).is_object(); }
bool AuthoredValue::IsArray() const { return J(json_).is_array(); }

bool AuthoredValue::AsBool() const {
  if (!J(json_).is_boolean()) Fail(std::string("expects a boolean, found ") + KindName(J(json_)));
  return J(json_).get<bool>();
}

// The unsigned test comes first because is_number_integer is also true for unsigned values.
// Reading 9223372036854775808 (2 to the 63rd) as signed without the range check would wrap to a
// negative number.
int64_t AuthoredValue::AsInteger() const {
  const Json& j = J(json_);
  if (j.is_number_unsigned()) {
    auto u = j.get<uint64_t>();
    if (!std::in_range<int64_t>(u)) Fail("integer is out of range");
    return static_cast<int64_t>(u);
  }
  if (j.is_number_integer()) return j.get<int64_t>();
  Fail(std::string("expects an integer, found ") + KindName(j));
}

uint64_t AuthoredValue::AsUnsigned() const {
  const Json& j = J(json_);
  if (j.is_number_unsigned()) return j.get<uint64_t>();
  // The parser stores non-negative literals as unsigned, so a parsed integer that gets here is
  // negative.
  if (j.is_number_integer()) Fail("expects a non-negative integer");
  Fail(std::string("expects an integer, found ") + KindName(j));
}

// Integers are accepted too: 3 reads as 3.0.
double AuthoredValue::AsReal() const {
  const Json& j = J(json_);
  if (!j.is_number()) Fail(std::string("expects a number, found ") + KindName(j));
  return j.get<double>();
}

std::string AuthoredValue::AsText() const {
  const Json& j = J(json_);
  if (!j.is_string()) Fail(std::string("expects a text, found ") + KindName(j));
  return j.get<std::string>();
}

std::vector<float> AuthoredValue::AsFloats(size_t minCount, size_t maxCount) const {
  const Json& j = J(json_);
  // Words the count for the error: limits 2 and 3 give "2 to 3", limits 4 and 4 give "4".
  auto expected = [&] {
    return minCount == maxCount ? std::to_string(minCount) : std::to_string(minCount) + " to " + std::to_string(maxCount);
  };
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) Fail("expects a list of " + expected() + " numbers");
  std::vector<float> out;
  for (size_t i = 0; i < j.size(); ++i) {
    // Fails through the element's own view, so the message carries its index.
    if (!j[i].is_number()) At(i).Fail(std::string("expects a number, found ") + KindName(j[i]));
    out.push_back(j[i].get<float>());
  }
  return out;
}

bool AuthoredValue::IsText() const { return J(json_).is_string(); }

// Uses the generic reader, which sends text to AsHexColor and reads a list otherwise.
Color AuthoredValue::AsColor() const {
  Color c;
  authored::Read(*this, c);
  return c;
}

Color AuthoredValue::AsHexColor() const {
  const Json& j = J(json_);
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1 and stays so for the six-digit form. "#ff8000" runs i = 0, 2, 4 and
      // gives 255/255 = 1, 128/255 = about 0.5 and 0.
      float c[4] = {1, 1, 1, 1};
      bool ok = true;
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
        if (hi < 0 || lo < 0) ok = false;
        else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return {c[0], c[1], c[2], c[3]};
    }
  }
  Fail("expects a colour \"#rrggbb\" or \"#rrggbbaa\"");
}

// Gives 0 for anything but an array, objects included.
size_t AuthoredValue::size() const { return J(json_).is_array() ? J(json_).size() : 0; }

// The index must be below size(), as the const JSON lookup does not check it. The child keeps a
// pointer to this view, so this view must outlive it.
AuthoredValue AuthoredValue::At(size_t index) const { return AuthoredValue(&J(json_)[index], context_, {}, this, index); }

std::optional<AuthoredValue> AuthoredValue::Member(std::string_view key) const {
  const Json& j = J(json_);
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  // The child's key views the text stored in the document, not the caller's argument, so a
  // temporary key is fine. The parent view must still outlive the child.
  return AuthoredValue(&*it, context_, it.key(), this);
}

std::vector<std::string> AuthoredValue::Keys() const {
  std::vector<std::string> keys;
  if (J(json_).is_object())
    for (auto it = J(json_).begin(); it != J(json_).end(); ++it) keys.push_back(it.key());
  return keys;
}

std::string AuthoredValue::RefId() const {
  const Json& j = J(json_);
  // Exactly one member is allowed, so a misspelt extra key is reported. The contains test must
  // precede the indexing, which on a const object requires the key to exist. Null fails here too;
  // Read handles it before asking for the id.
  if (!j.is_object() || j.size() != 1 || !j.contains("ref") || !j["ref"].is_string())
    Fail("expects a reference {\"ref\": \"<id>\"} or null");
  return j["ref"].get<std::string>();
}

std::string AuthoredValue::AssetName() const {
  const Json& j = J(json_);
  if (!j.is_object() || j.size() != 1 || !j.contains("asset") || !j["asset"].is_string())
    Fail("expects an asset {\"asset\": \"<name>\"} or null");
  return j["asset"].get<std::string>();
}

AuthoredContext& AuthoredValue::context() const {
  // A view made without a context refuses references, and so do its children, which inherit the
  // pointer.
  if (!context_) Fail("references are not allowed here");
  return *context_;
}

std::string AuthoredValue::Path() const {
  // Recursion puts the outermost part first: member "items", element 2, member "color" becomes
  // "items[2].color". A root with no key adds nothing.
  std::string path = parent_ ? parent_->Path() : std::string();
  // Appended piece by piece: GCC 12 at -O3 warns falsely about temporaries joined with +.
  if (index_ != SIZE_MAX) {
    path += '[';
    path += std::to_string(index_);
    path += ']';
  } else if (!key_.empty()) {
    if (!path.empty()) path += '.';
    path.append(key_);
  }
  return path;
}

void AuthoredValue::Fail(std::string_view problem) const {
  std::string where = Path();
  throw AuthoredError((where.empty() ? std::string() : where + ": ") + std::string(problem));
}

// Needs the names gathered from the class and all its bases, so it runs after ApplyMembers. It
// throws at the first unknown key in document order; with a real target, the known members have
// been stored by then.
void authored::RejectUnknown(const AuthoredValue& values, const std::vector<std::string_view>& used,
                             std::string_view className) {
  for (const std::string& key : values.Keys()) {
    bool known = false;
    for (std::string_view u : used) known = known || u == key;
    if (!known) values.Member(key)->Fail(std::string(className) + " has no settable field or property of that name");
  }
}

namespace {
struct Registry {
  std::shared_mutex mutex;
  // The transparent comparison lets Find search by string_view without building a string.
  std::map<std::string, AuthoredClass, std::less<>> byName;
};
Registry& Classes() {
  // Built on first use, so static initialisation order does not matter.
  static Registry registry;
  return registry;
}
}  // namespace

// Needs record.info set. A second record of the same name overwrites the first in place.
void AuthoredClasses::AddRecord(const AuthoredClass& record) {
  Registry& r = Classes();
  std::unique_lock lock(r.mutex);
  r.byName[std::string(record.info->name)] = record;
}

const AuthoredClass* AuthoredClasses::Find(std::string_view name) {
  Registry& r = Classes();
  std::shared_lock lock(r.mutex);
  auto it = r.byName.find(name);
  // The pointer outlives the lock because map nodes do not move when others are added.
  if (it != r.byName.end()) return &it->second;  // records are never removed
  // The structural classes are known whatever lists are installed.
  for (const AuthoredClass* builtin : {&RecordOf<GameObject>(), &RecordOf<Transform>(), &RecordOf<RectTransform>()})
    if (builtin->info->name == name) return builtin;
  return nullptr;
}

const AuthoredClass* AuthoredClasses::Find(const ClassInfo& info) { return Find(info.name); }

}  // namespace engine
