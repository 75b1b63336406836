// Object templates and serialised assets from content files: reading one either refuses it with an
// error or gives a document that instantiates completely, every time.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/ClassList.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"
#include "engine/SerializedAsset.h"
#include "engine/TextAsset.h"

namespace {

using namespace engine;

// Narrow integer members, so numbers in the input can lie outside what they hold.
struct Inset {
  REDOUBT_PLAIN_CLASS(Inset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::left>("left");
    d.template field<&Self::right>("right");
  }
  int16_t left = 0;
  uint8_t right = 0;
};

class FuzzWidget : public Component {
  REDOUBT_CLASS(FuzzWidget, Component)
 public:
  // Declare is a template over the visitor, so this one list of members and keys serves whichever
  // visitor is passed in.
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::label>("label");
    d.template field<&Self::count>("count");
    d.template field<&Self::ratio>("ratio");
    d.template field<&Self::offset>("offset");
    d.template field<&Self::tint>("tint");
    d.template field<&Self::insets>("insets");
    d.template field<&Self::table>("table");
    d.template field<&Self::target>("target");
    d.template field<&Self::peer>("peer");
    d.template field<&Self::note>("note");
  }
  std::string label;
  int count = 0;
  float ratio = 0;
  Vector3 offset;
  Color tint;
  std::vector<Inset> insets;
  std::map<std::string, bool> table;
  // Here and in the next member, references to other objects take two forms, a Weak handle and a
  // plain pointer that owns nothing.
  Weak<GameObject> target;
  FuzzWidget* peer = nullptr;
  std::shared_ptr<TextAsset> note;
};

class FuzzConfig : public SerializedAsset {
  REDOUBT_CLASS(FuzzConfig, SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::insets>("insets");
    d.template field<&Self::shared>("shared");
  }
  std::vector<Inset> insets;
  // Stays null unless the input fills it, so writing the asset back must cope with both states.
  std::shared_ptr<Inset> shared;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Set up once, on the first input, with the classes installed before the engine is built. The
  // engine is never deleted and so serves all later inputs.
  static Engine* engine = [] {
    InstallClasses<FuzzWidget, FuzzConfig>();
    return new Engine(std::make_unique<ManualClock>());
  }();
  // Static storage lets the lookup below use the note without capturing it.
  static auto note = std::make_shared<TextAsset>("note", Bytes{'n'});
  AssetLookup lookup = [](std::string_view name, const ClassInfo& type) -> std::shared_ptr<Object> {
    // Gives the note only if its class is the requested type or derives from it; another name or
    // an unrelated type gets null, so failed lookups are exercised too.
    return name == "note" && TextAsset::StaticClass().IsA(type) ? note : nullptr;
  };
  // The input has no terminator and may hold zero bytes, so the length is passed explicitly.
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto tmpl = ObjectTemplate::Parse(text, "fuzz", lookup, &error);
  Check(tmpl || !error.empty());
  if (tmpl) {
    auto roots = tmpl->InstantiateAll();
    Check(roots.size() == tmpl->rootCount());
    // The engine outlives this call, and no frame is stepped that could finish a deferred
    // destruction, so the roots go at once or would pile up from input to input.
    for (GameObject* root : roots) Object::DestroyImmediate(root);
  }
  // Text left by a failed Parse would otherwise satisfy the check below even if FromJson gave no
  // error.
  error.clear();
  auto asset = SerializedAsset::FromJson(text, "fuzz", lookup, &error);
  Check(asset || !error.empty());
  // The text is discarded; what matters is that an accepted asset can be written out without
  // crashing.
  if (asset) SerializedAsset::ToJson(*asset);
  (void)engine;
  return 0;
}
