// Bundle images from anywhere (a download, a damaged disk): opening one either refuses it with an
// error text or gives a bundle whose every asset and scene loads or fails cleanly. Half the inputs
// are wrapped by the writer first, so that the decoders behind the checksums are reached too.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "engine/ClassList.h"
#include "engine/AssetBundle.h"
#include "engine/ObjectTemplate.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"

namespace {

class FuzzSheet : public engine::SerializedAsset {
  REDOUBT_CLASS(FuzzSheet, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::names>("names");
    d.template field<&Self::sizes>("sizes");
    d.template field<&Self::icon>("icon");
  }
  std::vector<std::string> names;
  std::vector<int32_t> sizes;
  std::shared_ptr<engine::Sprite> icon;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    engine::InstallClasses<FuzzSheet>();
    return true;
  }();
  (void)registered;
  FuzzedDataProvider in(data, size);
  engine::Bytes image;
  if (in.ConsumeBool()) {
    image = in.ConsumeRemainingBytes<uint8_t>();
  } else {
    engine::BundleWriter writer("fuzz.ab");
    while (in.remaining_bytes() > 0) {
      auto kind = static_cast<engine::AssetKind>(in.ConsumeIntegralInRange<int>(1, 9));
      std::string name = in.ConsumeRandomLengthString(8);
      if (name.empty()) name = "a";
      writer.Add(name, kind, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096)));
    }
    image = writer.Build();
    if (image.empty()) return 0;  // two assets of one name and kind
  }
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromMemory(image, &error);
  Check(bundle || !error.empty());
  if (!bundle) return 0;
  for (const std::string& name : bundle->GetAllAssetNames()) {
    for (const engine::ClassInfo* type : {&engine::Object::StaticClass(), &engine::Sprite::StaticClass()}) {
      error.clear();
      auto asset = bundle->LoadAsset(name, *type, &error);
      Check(asset || !error.empty());
    }
  }
  for (const std::string& path : bundle->GetAllScenePaths()) {
    error.clear();
    Check(bundle->LoadScene(path, &error) || !error.empty());
  }
  bundle->Unload(true);
  return 0;
}
