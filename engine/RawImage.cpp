/*
 * Shows one texture as a single quad tinted by the graphic's colour. The setters only mark
 * geometry or material stale; OnPopulateMesh later builds the quad from the layout rect and the uv
 * rect.
 */
#include "engine/RawImage.h"

#include "engine/ui/Image.h"

namespace engine {

void RawImage::SetTexture(std::shared_ptr<Texture2D> texture) {
  if (texture == texture_) return;
  texture_ = std::move(texture);
  SetVerticesDirty();
  SetMaterialDirty();
}

void RawImage::SetUvRect(Rect r) {
  if (r == uvRect_) return;
  uvRect_ = r;
  // The uv rect lives in the vertices alone, so the material stays as it is.
  SetVerticesDirty();
}

bool RawImage::isVisible() const { return isActiveAndEnabled() && texture_ != nullptr; }

std::shared_ptr<Texture2D> RawImage::mainTexture() const { return texture_ ? texture_ : Graphic::mainTexture(); }

float RawImage::preferredWidth() const {
  return texture_ ? static_cast<float>(texture_->width()) * uvRect_.width : 0;
}

float RawImage::preferredHeight() const {
  return texture_ ? static_cast<float>(texture_->height()) * uvRect_.height : 0;
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture_ || !rt) return;
  // With both anchors on one point the size delta is the whole size: 256×128 pixels with a 0.5×1
  // uv rect gives 128×128.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({preferredWidth(), preferredHeight()});
  SetAllDirty();
}

void RawImage::OnPopulateMesh(MeshBuilder& vh) {
  if (!texture_) return;  // nothing to show
  Rect r = GetPixelAdjustedRect();
  AddQuad(vh, {r.x, r.y, r.x + r.width, r.y + r.height},
          {uvRect_.x, uvRect_.y, uvRect_.x + uvRect_.width, uvRect_.y + uvRect_.height}, ToColor32(color()));
}

}  // namespace engine
