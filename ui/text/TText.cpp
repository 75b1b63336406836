/*
 * Shows a string through one of two routes and rewrites the mesh of the dynamic one. A change of
 * text, font or switch asks CheckSDF whether the SDF route can take the text, and the answer
 * selects material, texture, preferred size and fill. On the dynamic route FillTextMesh makes the
 * glyph quads and OnAdvPopulateMesh passes them through effects that read and write the same
 * MeshBuilder. The cuts and lines count on six vertices per character in text order, so quads that
 * are not characters are appended only after the cuts.
 */
#include "ui/text/TText.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Utf.h"
#include "startup/ObjectPool.h"
#include "ui/text/TEffectUtils.h"

namespace redoubt {

using engine::Color;
using engine::MeshBuilder;
using engine::Rect;
using engine::UIVertex;
using engine::Vector2;

std::string FormatInteger(std::string_view format, long long value) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are consumed as a pair before any item is looked for, so "{{0}}" gives the
    // literal "{0}".
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      const size_t close = format.find('}', i);
      // An unclosed brace leaves the item empty; like an unknown item, it is then copied out
      // character by character.
      std::string_view item = close == std::string_view::npos ? std::string_view{} : format.substr(i + 1, close - i - 1);
      if (item == "0" || (item.size() > 3 && item.substr(0, 3) == "0:D")) {
        // The sign is kept apart so that the zeros go between it and the digits: -7 with "{0:D3}"
        // gives "-007", the width counting digits only. A width that is not a number reads as 0,
        // and 64 is the most.
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (item.size() > 3) {
          const size_t width = static_cast<size_t>(std::clamp(std::atoi(std::string(item.substr(3)).c_str()), 0, 64));
          if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        }
        out += (value < 0 ? "-" : "") + digits;
        i = close;
        continue;
      }
    }
    out += c;
  }
  return out;
}

void TText::Awake() {
  // Created: the material acquired once, the controller told whether SDF is possible, the text
  // checked; first active: translated.
  ctrl.OnOwnerCreated(nullptr);
  ctrl.SetSDF(SdfCapable());
  if (SdfCapable()) CheckSDF(text());
  SetLocalLanguage();
}

void TText::SetSdfFont(std::shared_ptr<SDFFont> font) {
  if (font == sdfFont_) return;
  sdfFont_ = std::move(font);
  RecheckRoute();
}

void TText::SetForceDynamic(bool value) {
  if (value == forceDynamic_) return;
  forceDynamic_ = value;
  RecheckRoute();
}

void TText::RecheckRoute() {
  // Without a font, or with the dynamic route forced, canSDF_ keeps its last answer, since
  // SdfRouteActive() is false anyway. The graphic is still marked dirty, because the switch alone
  // can change material, texture and mesh.
  if (SdfCapable()) CheckSDF(text());
  SetAllDirty();
}

void TText::CheckSDF(std::string_view value) {
  const bool can = sdfFont_ && SDFFont::CanGenerate() && sdfFont_->CheckCouldSDF(value);
  // Swapping the material and rebuilding are only needed when the answer flips. canSDF_ starts
  // true, so the first flip comes from a text that cannot take the SDF route.
  if (can != canSDF_) {
    canSDF_ = can;
    ctrl.SetSDF(can);  // swaps the shared material
    SetAllDirty();
  }
  // With an SDF generator the SDF preferred size is measured here (sdfPerSize).
}

void TText::SetText(std::string_view value) {
  if (tweenCor_) StopTask(tweenCor_);
  // The check has to come before the new text is stored, since it compares the value with the old
  // one.
  if (SdfCapable() && value != text()) CheckSDF(value);
  engine::Text::SetText(value);
}

std::shared_ptr<engine::Material> TText::material() const {
  if (assignedMaterial()) return assignedMaterial();
  if (ctrl.specialMaterial) return ctrl.specialMaterial->mat;
  return SdfRouteActive() ? TEffectUtils::DefaultSDFGraphicMaterial() : TEffectUtils::DefaultGraphicMaterial();
}

std::shared_ptr<engine::Texture2D> TText::mainTexture() const {
  // SdfRouteActive() already implies a font, so only its texture needs a test.
  if (SdfRouteActive() && sdfFont_->texture) return sdfFont_->texture;
  return engine::Text::mainTexture();
}

float TText::preferredWidth() const { return SdfRouteActive() ? sdfPerSize_.x : engine::Text::preferredWidth(); }
float TText::preferredHeight() const { return SdfRouteActive() ? sdfPerSize_.y : engine::Text::preferredHeight(); }

void TText::ChangeGray(int gray) { ctrl.ChangeGray(gray); }

void TText::SetLocalLanguage() {
  // Going through SetText stops a running tween and lets the translated text choose its route.
  if (isUseMultiLanguage && !languageKey.empty() && getValueFunc) SetText(getValueFunc(languageKey));
}

void TText::TweenIntWithFormat(std::string format, int from, int to, float duration) {
  // Two tweens at once would overwrite each other's values, so the older one is stopped first.
  if (tweenCor_) StopTask(tweenCor_);
  tweenCor_ = StartTask(Tween(std::move(format), from, to, duration));
}

// The format is taken by value because the coroutine outlives the call that started it. The
// negated duration test also sends NaN straight to the end value.
engine::FrameTask TText::Tween(std::string format, int from, int to, float duration) {
  // The tween writes through the engine's setter: its own values neither stop it nor re-check SDF.
  if (!(duration > 0)) {  // no time to count over: the end value at once
    engine::Text::SetText(FormatInteger(format, to));
    co_return;
  }
  const double start = engine::Time::time();
  for (;;) {
    // Progress comes from the clock, not from a frame count, and is capped at 1 so that the last
    // text shown is exactly `to`, even after a long frame.
    const double t = std::min((engine::Time::time() - start) / duration, 1.0);
    // Halfway from 0 to 5 the value 2.5 shows as 2; halfway from 0 to 7, 3.5 shows as 4.
    const double value = std::nearbyint(t * to + (1 - t) * from);  // half to even
    engine::Text::SetText(FormatInteger(format, static_cast<long long>(value)));
    if (t >= 1) co_return;
    co_await engine::EndOfFrame{};
  }
}

// Measures the given string, not the current text, at the present width of the rect; dividing by
// pixelsPerUnit() turns the result into local units.
float TText::GetTextHeight(std::string value) {
  engine::RectTransform* rt = rectTransform();
  const float width = rt ? rt->rect().width : 0;
  return cachedTextGeneratorForLayout().GetPreferredHeight(value, GetGenerationSettings({width, 0})) / pixelsPerUnit();
}

// Measures twice: the width without wrapping, capped at maxWidth, then the height wrapped at
// maxWidth and raised to minHeight if smaller. A text 250 wide with maxWidth 200 returns 200 and
// the height of its wrapped lines.
Vector2 TText::GetTextSize(std::string value, float maxWidth, float minHeight) {
  auto& gen = cachedTextGeneratorForLayout();
  engine::TextGenerationSettings s = GetGenerationSettings({0, 0});
  s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  s.verticalOverflow = engine::VerticalWrapMode::Truncate;
  const float width = std::min(gen.GetPreferredWidth(value, s) / pixelsPerUnit(), maxWidth);
  s = GetGenerationSettings({maxWidth, 0});
  s.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
  s.verticalOverflow = engine::VerticalWrapMode::Overflow;
  const float height = std::max(gen.GetPreferredHeight(value, s) / pixelsPerUnit(), minHeight);
  return {width, height};
}

void TText::GMHide(bool hide) {
  const std::string& t = text();
  // A digits-only text keeps its present state whether hiding or showing. An empty text, or one
  // such as "-5" or "1,000", does not count as digits only.
  const bool digitsOnly = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digitsOnly) SetEnabled(!hide);
}

SDFGenerateInfo TText::MakeSDFGenerateInfo() const {
  SDFGenerateInfo info;
  if (engine::RectTransform* rt = rectTransform()) info.rect = rt->rect();
  info.fontSize = fontSize();
  info.anchor = alignmentNumber();
  info.hWrap = horizontalOverflow() == engine::HorizontalWrapMode::Wrap;
  info.vWrap = verticalOverflow() == engine::VerticalWrapMode::Truncate;
  info.lineSpace = lineSpacing();
  // A single colour is passed as a gradient with equal ends.
  const bool gradient = colorType == TTextColorType::Gradient;
  info.top = gradient ? gradientTopColor : color();
  info.bottom = gradient ? gradientBottomColor : color();
  info.isStrick = isStrickLine;
  info.strickColor = strickLineColor;
  info.isUnderLine = isUnderLine;
  info.isOutLine = isOutLine;
  info.outLineSize = outLineDistance.x;
  info.outColor = outLineColor;
  info.isShadow = isShadow;
  info.shadowColor = shadowColor;
  info.shadowSize = shadowDistance;
  info.itatic = engine::IsItalic(fontStyle());
  return info;
}

void TText::OnPopulateMesh(MeshBuilder& vh) {
  if (SdfRouteActive()) {
    OnSDFPopulateMesh(vh);
    return;
  }
  FillTextMesh(vh);
  OnAdvPopulateMesh(vh);
}

// The SDF generator fills here once it exists; until then the SDF route never becomes active, and
// a subclass calling this gets the dynamic text.
void TText::OnSDFPopulateMesh(MeshBuilder& vh) { FillTextMesh(vh); }

void TText::TextOnPopulateMesh(MeshBuilder& vh) {
  if (SdfRouteActive()) OnSDFPopulateMesh(vh);
  else FillTextMesh(vh);
}

// The order decides what each effect touches. Cuts come before the underline, so it is measured on
// the shortened text. The underline comes before the gradient and is coloured with it, while the
// strike-through line comes after and keeps its own colour. Outline and shadow run last, so they
// copy the lines too. With both cut switches on, the single-line cut wins.
void TText::OnAdvPopulateMesh(MeshBuilder& vh) {
  const engine::GameObject* go = gameObject();
  if (isRevert) Columns(vh);
  if (isTailCut) TailCut(vh);
  else if (isWrapTailCut) WrapTailCut(vh);
  if (isUnderLine) ApplyLine(vh, 1, color(), 0.5f);
  const Color c = color();
  // A text colour with all four components practically zero gets no gradient. Otherwise both ends
  // follow the text's alpha: 0.8 at half alpha becomes 0.4.
  if (colorType == TTextColorType::Gradient && c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a >= 9.9999994e-11f) {
    Color top = gradientTopColor, bottom = gradientBottomColor;
    top.a *= c.a;
    bottom.a *= c.a;
    TEffectUtils::ApplyGradientColor(go, vh, top, bottom);
  }
  if (isStrickLine) ApplyLine(vh, 0.4f, strickLineColor, 0.5f);
  // Only the whole part of x counts, so 1.7 draws like 1; y of the distance is not used.
  if (isOutLine) TEffectUtils::ApplyOutLine(go, vh, outLineColor, std::trunc(outLineDistance.x), 0);
  if (isShadow) TEffectUtils::ApplyShadow(go, vh, shadowColor, shadowDistance.x, shadowDistance.y);
}

void TText::Columns(MeshBuilder& vh) {
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  if (list->empty()) return;
  engine::RectTransform* rt = rectTransform();
  const float firstY = (*list)[0].position.y, height = rt ? rt->rect().height : 0;
  float offsetY = 0;
  int column = 0;
  for (size_t g = 0; g + 6 <= list->size(); g += 6) {
    const float y = (*list)[g].position.y;
    // Starts a new column when a glyph lies more than the rect's height below the top of the
    // current one. With height 100 and lines at 0, -40, -80 and -120, the last gives 120 > 100, so
    // offsetY becomes -120: that line moves up to 0 and left by xGap. A line at -160 then measures
    // 160 - 120 = 40 and stays in the same column.
    if ((firstY - y) + offsetY > height) {
      offsetY = y - firstY;
      ++column;
    }
    for (size_t k = g; k < g + 6; ++k) {
      (*list)[k].position.x -= static_cast<float>(xGap * column);
      (*list)[k].position.y -= offsetY;
    }
  }
  vh.WriteStream(*list);
}

void TText::EllipsisQuads(std::vector<UIVertex>& out, Rect& bounds) {
  // All three dots: the generator emits one quad per character and no closing quad, so nothing is
  // left out (leaving the last quad out would show two dots).
  engine::RectTransform* rt = rectTransform();
  // The layout generator is used because ApplyLine later reads the line table of
  // cachedTextGenerator(), which must still describe the real text.
  auto& gen = cachedTextGeneratorForLayout();
  gen.Populate("...", GetGenerationSettings(rt ? rt->rect().size() : Vector2{}));
  MeshBuilder dots;
  gen.FillMesh(dots, TextSnapOffset(), 1.0f / pixelsPerUnit());
  dots.ReadStream(out);
  bounds = TEffectUtils::GetRect(out);
}

void TText::TailCut(MeshBuilder& vh) {
  engine::RectTransform* rt = rectTransform();
  if (!font() || !rt) return;
  ListPool<UIVertex>::Scoped dots;
  Rect dotsRect;
  EllipsisQuads(*dots, dotsRect);
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  if (list->size() < 6) return;
  const Rect r = rt->rect();
  // The rect's right edge in local units: width 200 with pivot 0.5 gives 100.
  const float right = r.width * (1 - rt->pivot().x);
  // Text that begins left of the rect is moved to start at its left edge, so the cut happens only
  // on the right: a rect at -100 and a first vertex at -130 give a shift of 30.
  const float shift = r.x - (*list)[0].position.x;
  if (shift > 0)
    for (UIVertex& v : *list) v.position.x += shift;
  for (size_t g = 0; g + 6 <= list->size(); g += 6) {
    if ((*list)[g + 2].position.x <= right - dotsRect.width) continue;
    // A text that fits as a whole needs no dots, even if its last glyphs reach into the space they
    // would take.
    if (engine::Text::preferredWidth() <= r.width) break;
    // Read before the resize drops this glyph. The dots move in x only, so that their left bound
    // lands where the glyph began.
    const float cutX = (*list)[g].position.x - dotsRect.x;
    list->resize(g);
    for (UIVertex v : *dots) {
      v.position.x += cutX;
      list->push_back(v);
    }
    break;
  }
  vh.WriteStream(*list);
}

void TText::WrapTailCut(MeshBuilder& vh) {
  engine::RectTransform* rt = rectTransform();
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  // The mesh is emptied here, so each return below has to write the list back.
  vh.Clear();
  // Ten UTF-16 units make 60 vertices when all are laid out, so 48 means that two were truncated.
  // An effect that adds quads before this point would hide the loss.
  if (!rt || list->size() >= 6 * engine::Utf16Length(text())) {  // nothing was truncated
    vh.WriteStream(*list);
    return;
  }
  ListPool<UIVertex>::Scoped dots;
  Rect dotsRect;
  EllipsisQuads(*dots, dotsRect);
  // The rect's right edge and the dots, both in local units (as the single-line cut compares them).
  const float right = rt->rect().width * (1 - rt->pivot().x);
  if (list->size() < 6 || dots->size() < 6) {
    vh.WriteStream(*list);
    return;
  }
  size_t k = 0;  // the last glyph whose left edge leaves room for the dots
  // Searches from the last glyph back; the test before the decrement keeps the unsigned index from
  // wrapping. If no glyph leaves room, k stays 0 and the dots replace the whole text.
  for (size_t j = list->size() / 6; j-- > 0;)
    if (right > (*list)[j * 6 + 4].position.x + dotsRect.width) {
      k = j;
      break;
    }
  // Copied before the resize, which removes glyph k itself; the dots then take its place,
  // lower-left corner on lower-left corner.
  const engine::Vector3 anchor = (*list)[k * 6 + 4].position;
  const engine::Vector3 from = (*dots)[4].position;  // the first dot's lower-left corner
  list->resize(k * 6);
  for (UIVertex v : *dots) {
    v.position = v.position + (anchor - from);
    list->push_back(v);
  }
  vh.WriteStream(*list);
}

void TText::ApplyLine(MeshBuilder& vh, float hdelta, Color color, float sizeDelta) {
  const engine::GameObject* go = gameObject();
  if (!go || !go->activeSelf() || !font()) return;
  const auto& lines = cachedTextGenerator().lines();
  const int visible = cachedTextGenerator().characterCountVisible();
  ListPool<UIVertex>::Scoped list;
  vh.ReadStream(*list);
  if (list->empty()) return;
  // "_" tells how thick a line is at this size and style.
  font()->RequestCharactersInTexture("_", fontSize(), fontStyle());
  engine::CharacterInfo underscore;
  font()->GetCharacterInfo(U'_', underscore, fontSize(), fontStyle());
  const float gh = static_cast<float>(underscore.glyphHeight());
  const engine::Color32 c = engine::ToColor32(color);
  // Taken before any line is appended, so the new quads are not measured as glyphs of a later text
  // line.
  const size_t meshEnd = list->size();  // after an ellipsis cut the lines may run past the mesh
  size_t at = 0;
  for (size_t i = 0; i < lines.size() && at < meshEnd; ++i) {
    // Characters per line from the line table, the first line counted from character 0.
    const int begin = i == 0 ? 0 : lines[i].startCharIdx;
    // With line starts 0 and 12 and 20 visible characters, the counts are 12 and 8, which cover
    // vertices 0 to 71 and 72 to 119.
    const int count = (i + 1 < lines.size() ? lines[i + 1].startCharIdx : visible) - begin;
    if (count <= 0) continue;
    const size_t end = std::min(meshEnd, at + 6 * static_cast<size_t>(count));
    float minX = 2147483648.0f, maxX = -2147483648.0f, minY = 2147483648.0f, maxY = -2147483648.0f;
    for (size_t v = at; v < end; ++v) {
      const engine::Vector3 p = (*list)[v].position;
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    at = end;
    // For glyphs between y 0 and 20, an underscore 4 high and sizeDelta 0.5, hdelta 0.4 puts the
    // line from 12 down to 10, and hdelta 1 from 0 down to -2.
    const float startPosY = maxY - (maxY - minY) * hdelta;
    const float y0 = startPosY - gh * sizeDelta, y1 = startPosY;
    // Two triangles, six vertices like a glyph, so the stream stays in groups of six.
    const engine::Vector3 corners[6] = {{minX, y0, 0}, {minX, y1, 0}, {maxX, y0, 0}, {maxX, y0, 0}, {minX, y1, 0}, {maxX, y1, 0}};
    for (const auto& p : corners) {
      UIVertex v;
      v.position = p;
      v.normal = {0, 0, 0};
      v.tangent = {0, 0, 0, 0};
      v.color = c;
      list->push_back(v);
    }
  }
  vh.WriteStream(*list);
}

}  // namespace redoubt
