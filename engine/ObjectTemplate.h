// Object templates: a tree of objects with components and their authored values, kept as a checked
// document and instantiated into live GameObjects. Scenes stored in bundles are the same documents
// with several roots. The format is described in docs/templates.md.
//
// Parse checks everything an instance needs (classes, ids, references, every value against its
// member) and loads the referenced assets, so Instantiate either builds the whole tree or nothing.
// Parse is safe on the loading workers; Instantiate belongs to the frame loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AuthoredValues.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;

class ObjectTemplate : public Object {
  REDOUBT_CLASS(ObjectTemplate, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::activeSelf, &Self::SetActive>("activeSelf");
    d.template method<&Self::SetActive>("SetActive");
  }

  static constexpr int kFormatVersion = 1;

  // A template ("redoubt-template", one root) or a scene ("redoubt-scene", a list of roots); null
  // with `error` set when the document does not check.
  static std::shared_ptr<ObjectTemplate> Parse(std::string_view json, std::string name, const AssetLookup& lookup,
                                               std::string* error = nullptr);

  // A template of a live tree as it is now (values through the classes' declarations, references
  // inside the tree as references to the copy's own objects, references outside it and assets kept);
  // null with `error` set when one of its components' classes is in no installed class list.
  static std::shared_ptr<ObjectTemplate> Capture(const GameObject& original, std::string* error = nullptr);

  ObjectTemplate();
  ~ObjectTemplate() override;

  // A new copy of the (first) root under `parent` (a root object when null); null, with an error
  // logged, when it cannot be built.
  GameObject* Instantiate(Transform* parent = nullptr) const;
  // Every root, in order (scenes).
  std::vector<GameObject*> InstantiateAll(Transform* parent = nullptr) const;

  bool isScene() const;
  size_t rootCount() const;
  // Whether new instances start active (their root's authored flag and this one); loaders set it
  // false so that a panel is activated by whoever receives it.
  bool activeSelf() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  struct Impl;  // internal: the checked document

 private:
  std::shared_ptr<const Impl> impl_;
  bool active_ = true;
};

// Object::Instantiate: a new copy of a template, or of a live object tree (through Capture), under
// `parent` (keeping local placement) or as a root; null, with an error logged, when it cannot be made.
GameObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

}  // namespace engine
