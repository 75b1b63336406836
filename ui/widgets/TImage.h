// A TXImage whose sprite is loaded by name through the loader, optionally translated, hidden until
// it arrives, with sizing requests kept while hidden and applied after every load.
#pragma once

#include <functional>
#include <string>

#include "ui/widgets/TXImage.h"

namespace redoubt {

class TImage : public TXImage {
  REDOUBT_CLASS(TImage, TXImage)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::SetNativeSize>("SetNativeSize");
    d.template method<&Self::SetPivot>("SetPivot");
    d.template method<&Self::SetRatioSize>("SetRatioSize");
    d.template function<&Self::ClearCache>("ClearCache");
    d.template property<nullptr, &Self::SetOnSpriteLoaded>("onSpriteLoaded");
    d.template field<&Self::isUseMultiLanguage>("isUseMultiLanguage");
    d.template staticField<&TImage::getValueFunc>("getValueFunc");
    d.template property<&Self::spriteName, &Self::SetSpriteName>("spriteName");
  }

  // Name translation for every image (a static: the boot clears it before a new Lua state exists).
  static inline std::function<std::string(const std::string&)> getValueFunc;

  std::function<void()> onSpriteLoaded;
  std::string _spriteName;
  std::string curUsing;  // the asset loaded or loading
  bool isUseMultiLanguage = false;
  bool isDynamic = false;
  bool checkNativeSize = false, checkPivot = false, checkRatioSize = false;
  float crsWidth = 0, crsHeight = 0;

  const std::string& spriteName() const { return _spriteName; }
  void SetSpriteName(std::string name);
  void SetOnSpriteLoaded(std::function<void()> f) { onSpriteLoaded = std::move(f); }

  void SetNativeSize() override;
  void SetPivot();
  void SetRatioSize(float width, float height);
  static void ClearCache() {}

  void Awake() override;
  void OnDestroy() override;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;

 private:
  void Load(const std::string& name);
  void Loaded(const std::string& name, std::shared_ptr<engine::Object> asset);
  void Failed(const std::string& name);
};

}  // namespace redoubt
