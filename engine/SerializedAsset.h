// The base of assets that hold authored data (configuration tables, manifests, sprite lists).
//
// A derived host class declares its fields once and is listed in its folder's class list; its
// assets are JSON documents {"class": "<name>", "values": {...}} read through that declaration, and
// ToJson writes one back in the same form (the content tools build assets this way). FromJson is
// safe on the loading workers.
//
//   class AtlasTable : public engine::SerializedAsset {
//     REDOUBT_CLASS(AtlasTable, engine::SerializedAsset)
//    public:
//     template <class D> static void Declare(D& d) { d.template field<&Self::sprites>("sprites"); }
//     std::vector<std::string> sprites;
//   };
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/AuthoredValues.h"
#include "engine/Object.h"

namespace engine {

class SerializedAsset : public Object {
  REDOUBT_CLASS(SerializedAsset, Object)
 public:
  template <class D>
  static void Declare(D&) {}

  // A new asset of the class the document names; null with `error` set when the document is not
  // such an asset, names no added serialised-asset class, or holds a value that does not fit.
  static std::shared_ptr<SerializedAsset> FromJson(std::string_view json, std::string name, const AssetLookup& lookup,
                                                   std::string* error = nullptr);
  // The class named by a document, or empty (used by the bundle writer to index assets by class).
  static std::string ClassNameOf(std::string_view json);
  // The asset's fields and settable properties as a document for FromJson. Asset references are
  // written by asset name; references to scene objects cannot be written and fail with AuthoredError.
  static std::string ToJson(const SerializedAsset& asset);

  // Runs after the values are set, before anyone sees the asset (build lookups here).
  virtual void OnAfterLoad() {}
};

}  // namespace engine
