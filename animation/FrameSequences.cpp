/*
 * Turns the clock position into a list index and hands that entry to an image, a sprite renderer
 * or a text. Each PlayIntervarl floors `fframe`, leaves the target as it is when the index falls
 * outside the list, and otherwise finds the target through Own. TextAnimation also derives its
 * position from the unscaled clock when it is enabled.
 */
#include "animation/FrameSequences.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "ui/text/TText.h"

namespace redoubt {

namespace {

template <class T>
T* Own(engine::Component& self, engine::Weak<T>& target) {
  // An empty reference is looked up again on the next call; the result can still be null, so
  // callers check it.
  if (!target) target = self.gameObject()->GetComponent<T>();
  return target.get();
}

// The entry at the position, or -1 (logged once per component) when it lies outside the list.
int Entry(const FrameAnimation& a, size_t size, bool& warned, const char* what) {
  // Floor, not a plain cast: -0.5 must become -1 and be rejected, where truncation would give
  // entry 0.
  auto i = static_cast<long>(std::floor(a.fframe));
  if (i >= 0 && static_cast<size_t>(i) < size) return static_cast<int>(i);
  if (!warned) {
    warned = true;
    engine::Log::Error(std::string(what) + " frame " + std::to_string(i) + " outside " + std::to_string(size) + " entries",
                       a.gameObject()->name());
  }
  return -1;
}

}  // namespace

void ImageAnimation::PlayIntervarl() {
  auto i = static_cast<long>(std::floor(fframe));
  if (i < 0 || static_cast<size_t>(i) >= sprites.size()) {
    engine::Log::Error("sprites out of size " + std::to_string(i) + " " + std::to_string(sprites.size()),
                       gameObject()->name());
    return;
  }
  engine::Image* target = Own(*this, image);
  const auto& sprite = sprites[static_cast<size_t>(i)];
  if (!target || !sprite) return;
  target->SetSprite(sprite);
  target->SetNativeSize();
  // Frames of different sizes stay anchored at their own pivot.
  engine::Rect r = sprite->rect();
  // Dividing by the size turns the pivot into a fraction: (32, 16) in a 64 by 64 rect gives (0.5,
  // 0.25).
  if (auto* rect = dynamic_cast<engine::RectTransform*>(target->transform()); rect && r.width > 0 && r.height > 0)
    rect->SetPivot({sprite->pivot().x / r.width, sprite->pivot().y / r.height});
}

void SpriteAnimation::PlayIntervarl() {
  int i = Entry(*this, sprites.size(), warned_, "SpriteAnimation");
  if (i < 0) return;
  if (auto* target = Own(*this, image)) target->SetSprite(sprites[static_cast<size_t>(i)]);
}

void TextAnimation::PlayIntervarl() {
  int i = Entry(*this, texts.size(), warned_, "TextAnimation");
  if (i < 0) return;
  if (auto* target = Own(*this, text)) target->SetText(texts[static_cast<size_t>(i)]);
}

void TextAnimation::OnEnable() {
  FrameAnimation::OnEnable();
  if (!clockAlign) return;
  float frames = length();
  if (frames <= 0) return;  // nothing to align
  // At 10 s, 30 fps and 8 texts this gives 300 mod 8 = 4.
  fframe = std::fmod(static_cast<float>(engine::Time::unscaledTime()) * fps, frames);
}

}  // namespace redoubt
