/*
 * Shows a sprite chosen by name and loaded through Loader. SetSpriteName gives up the previous
 * asset and starts a load, which hides the image until Loaded sets the sprite and enables it
 * again. curUsing holds the name now wanted; both callbacks compare against it, so late answers to
 * older requests are ignored. Size and pivot requests made while the image is disabled are
 * remembered and carried out in Loaded.
 */
#include "ui/widgets/TImage.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "resources/Loader.h"

namespace redoubt {

void TImage::SetSpriteName(std::string name) {
  SetEnabled(!name.empty());
  if (!name.empty() && isUseMultiLanguage && getValueFunc) name = getValueFunc(name);
  if (name == _spriteName) return;
  isDynamic = true;
  _spriteName = name;
  if (!curUsing.empty()) {
    // Runs for the name in curUsing even when its sprite has not arrived yet; clearing curUsing
    // then makes the late answer stale.
    Loader::UnLoadAssetWithName(curUsing);
    curUsing.clear();
  }
  if (!name.empty()) Load(name);
}

void TImage::Load(const std::string& name) {
  // Set before the load starts, because Loaded and Failed drop an answer whose name differs from
  // it.
  curUsing = name;
  SetEnabled(false);  // hidden until the sprite arrives
  // The callbacks hold the image weakly, so a pending load does not depend on it staying alive.
  engine::Weak<TImage> self(this);
  Loader::LoadAsset(
      name, [self, name](std::shared_ptr<engine::Object> asset) {
        if (TImage* image = self.get()) image->Loaded(name, std::move(asset));
        else Loader::UnLoadAssetWithName(name);  // the image went away meanwhile
      },
      [self, name] {
        engine::Log::Info("!!!!");
        if (TImage* image = self.get()) image->Failed(name);
      },
      &engine::Sprite::StaticClass());
}

void TImage::Loaded(const std::string& name, std::shared_ptr<engine::Object> asset) {
  // Only the name wanted now: a newer request, or a cleared name, wins over a late answer.
  if (name != curUsing) return;
  auto sprite = std::dynamic_pointer_cast<engine::Sprite>(asset);
  Image::SetSprite(sprite);
  if (sprite) SetAlphaTex(sprite->associatedAlphaSplitTexture());
  // Must come before the calls below, which on a disabled image would just store their request
  // again.
  SetEnabled(true);
  // The requests made while hidden stay: they are applied again after every later load.
  if (checkNativeSize) SetNativeSize();
  if (checkPivot) SetPivot();
  if (checkRatioSize) SetRatioSize(crsWidth, crsHeight);
  if (onSpriteLoaded) onSpriteLoaded();
}

void TImage::Failed(const std::string& name) {
  if (name != curUsing) return;
  // Nothing was loaded under this name, so clearing it keeps OnDestroy and the next SetSpriteName
  // from unloading it.
  curUsing.clear();
  engine::Log::Error("Could not find the sprite " + name);
}

void TImage::SetNativeSize() {
  if (enabled()) Image::SetNativeSize();
  else checkNativeSize = true;
}

void TImage::SetPivot() {
  if (!enabled()) {
    checkPivot = true;
    return;
  }
  const auto& s = sprite();
  engine::RectTransform* rt = rectTransform();
  if (!s || !rt || s->rect().width <= 0 || s->rect().height <= 0) return;
  // Converts the sprite's pivot to a fraction of its size: (32, 16) in a 64 by 64 sprite becomes
  // (0.5, 0.25).
  rt->SetPivot({s->pivot().x / s->rect().width, s->pivot().y / s->rect().height});
}

void TImage::SetRatioSize(float width, float height) {
  if (!enabled()) {
    crsWidth = width;
    crsHeight = height;
    checkRatioSize = true;
    return;
  }
  engine::RectTransform* rt = rectTransform();
  if (!rt) return;
  engine::Vector2 size{width, height};
  const auto& s = sprite();
  if (s && s->rect().width > 0 && s->rect().height > 0) {  // a zero-sized sprite has no aspect to keep
    float sw = s->rect().width, sh = s->rect().height;
    // The smaller scale makes the sprite fit inside the box: 200 by 100 into 100 by 100 gives k =
    // 0.5 and a size of 100 by 50.
    float k = std::min(width / sw, height / sh);
    size = {sw * k, sh * k};
  }
  rt->SetSizeWithCurrentAnchors(0, size.x);
  rt->SetSizeWithCurrentAnchors(1, size.y);
}

void TImage::Awake() {
  TXImage::Awake();
  if (isUseMultiLanguage) SetSpriteName(editorSpriteName);
}

void TImage::OnDestroy() {
  TXImage::OnDestroy();
  if (!curUsing.empty()) {
    Loader::UnLoadAssetWithName(curUsing);
    curUsing.clear();
  }
}

void TImage::OnPopulateMesh(engine::MeshBuilder& vh) {
  if (isDynamic && !sprite()) return;  // nothing until the sprite has arrived
  TXImage::OnPopulateMesh(vh);
}

}  // namespace redoubt
