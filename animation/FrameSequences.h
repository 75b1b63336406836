// Frame sequences shown at `fps`: pictures on a UI image, pictures on a scene sprite renderer, texts on
// a kit text. `length` is the number of entries (recounted after ReloadFrame). A position outside the
// list shows nothing new: the image logs "sprites out of size {0} {1}", the others log once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/FrameAnimation.h"
#include "engine/Renderer.h"
#include "engine/SpriteAtlas.h"
#include "engine/Weak.h"
#include "engine/ui/Image.h"
#include "ui/text/TText.h"

namespace redoubt {

class ImageAnimation : public FrameAnimation {
  REDOUBT_CLASS(ImageAnimation, FrameAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::image>("image");
    d.template field<&Self::atlas>("atlas");
    d.template field<&Self::Path>("Path");
    d.template field<&Self::sprites>("sprites");
  }

  engine::Weak<engine::Image> image;  // the object's own image when unset
  std::shared_ptr<engine::SpriteAtlas> atlas;
  std::string Path;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;

  void LoadFrame() override { length_ = static_cast<float>(sprites.size()); }
  void PlayIntervarl() override;
};

class SpriteAnimation : public FrameAnimation {
  REDOUBT_CLASS(SpriteAnimation, FrameAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::image>("image");
    d.template field<&Self::atlas>("atlas");
    d.template field<&Self::prevName>("prevName");
    d.template field<&Self::sprites>("sprites");
  }

  engine::Weak<engine::SpriteRenderer> image;  // the object's own renderer when unset
  std::shared_ptr<engine::SpriteAtlas> atlas;
  std::string prevName;
  std::vector<std::shared_ptr<engine::Sprite>> sprites;

  void LoadFrame() override { length_ = static_cast<float>(sprites.size()); }
  void PlayIntervarl() override;

 private:
  bool warned_ = false;
};

class TextAnimation : public FrameAnimation {
  REDOUBT_CLASS(TextAnimation, FrameAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::text>("text");
    d.template field<&Self::clockAlign>("clockAlign");
    d.template field<&Self::texts>("texts");
  }

  engine::Weak<TText> text;  // the object's own text when unset
  bool clockAlign = false;   // every aligned text shows the same frame at the same moment
  std::vector<std::string> texts;

  void LoadFrame() override { length_ = static_cast<float>(texts.size()); }
  void PlayIntervarl() override;
  void OnEnable() override;

 private:
  bool warned_ = false;
};

}  // namespace redoubt
