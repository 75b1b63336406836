// The UI text graphic: a font, a size, a style, an alignment, line spacing, wrap and truncation, rich
// text and a colour, laid out by a TextGenerator into one quad per UTF-16 unit of the text.
//
// The generator works in screen pixels (font size × the canvas's text pixels per unit); the mesh is
// in the graphic's rect space. The text's reference point — the rect's point its alignment names —
// is snapped to whole pixels on a pixel-perfect canvas and the layout moves with it. A rebuilt font
// atlas marks every text of that font dirty, so the next rebuild fills it again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
  REDOUBT_CLASS(Text, Graphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::font, &Self::SetFont>("font");
    d.template property<&Self::text, &Self::SetText>("text");
    d.template property<&Self::fontSize, &Self::SetFontSize>("fontSize");
    d.template property<&Self::fontStyleNumber, &Self::SetFontStyleNumber>("fontStyle");
    d.template property<&Self::alignmentNumber, &Self::SetAlignmentNumber>("alignment");
    d.template property<&Self::lineSpacing, &Self::SetLineSpacing>("lineSpacing");
    d.template property<&Self::horizontalOverflowNumber, &Self::SetHorizontalOverflowNumber>("horizontalOverflow");
    d.template property<&Self::verticalOverflowNumber, &Self::SetVerticalOverflowNumber>("verticalOverflow");
    d.template property<&Self::supportRichText, &Self::SetSupportRichText>("supportRichText");
    d.template property<&Self::preferredWidth, nullptr>("preferredWidth");
    d.template property<&Self::preferredHeight, nullptr>("preferredHeight");
    d.template property<&Self::pixelsPerUnit, nullptr>("pixelsPerUnit");
  }

  ~Text() override;

  const std::shared_ptr<Font>& font() const { return font_; }
  void SetFont(std::shared_ptr<Font> font);
  virtual const std::string& text() const { return text_; }
  // Keeps the text's buffer: a new text of no greater length allocates nothing.
  virtual void SetText(std::string_view text);
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { Change(fontSize_, size < 0 ? 0 : size); }
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle style) { Change(fontStyle_, style); }
  int fontStyleNumber() const { return static_cast<int>(fontStyle_); }
  void SetFontStyleNumber(int s) { SetFontStyle(static_cast<FontStyle>(s < 0 || s > 3 ? 0 : s)); }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { Change(alignment_, a); }
  int alignmentNumber() const { return static_cast<int>(alignment_); }
  void SetAlignmentNumber(int a) { SetAlignment(static_cast<TextAnchor>(a < 0 || a > 8 ? 0 : a)); }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float v) { Change(lineSpacing_, v); }
  HorizontalWrapMode horizontalOverflow() const { return horizontal_; }
  void SetHorizontalOverflow(HorizontalWrapMode m) { Change(horizontal_, m); }
  int horizontalOverflowNumber() const { return static_cast<int>(horizontal_); }
  void SetHorizontalOverflowNumber(int m) { SetHorizontalOverflow(m == 1 ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap); }
  VerticalWrapMode verticalOverflow() const { return vertical_; }
  void SetVerticalOverflow(VerticalWrapMode m) { Change(vertical_, m); }
  int verticalOverflowNumber() const { return static_cast<int>(vertical_); }
  void SetVerticalOverflowNumber(int m) { SetVerticalOverflow(m == 1 ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate); }
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool v) { Change(richText_, v); }

  std::shared_ptr<Texture2D> mainTexture() const override;
  // Screen pixels per rect unit: the canvas's text pixels per unit (1 without a canvas).
  float pixelsPerUnit() const;
  float preferredWidth() const override;
  float preferredHeight() const override;

  // The settings this text lays out with, at `extents` (rect units; converted to pixels).
  TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
  // The generator of the last mesh fill: its line table, quads and visible count.
  const TextGenerator& cachedTextGenerator() const { return generator_; }
  TextGenerator& cachedTextGeneratorForLayout() const { return layoutGenerator_; }
  // The reference point of the rect for an alignment, and the snap offset a mesh fill applies.
  Vector2 TextReferencePoint() const;
  Vector2 TextSnapOffset() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  void OnPopulateMesh(MeshBuilder& vh) override;
  // The engine's plain fill: the generator's quads of layoutText() in rect space.
  void FillTextMesh(MeshBuilder& vh);
  // What is laid out: the text itself (a subclass may lay out a form without its markup).
  virtual std::string_view layoutText() const { return text_; }

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    SetVerticesDirty();
    PreferredSizeChanged();
  }
  // Only a layout group right above reads a text's preferred size: without one, a new text or size
  // is no layout change (and the UI pass need not relay every rect for it).
  void PreferredSizeChanged();
  void Listen(bool on);

  std::shared_ptr<Font> font_;
  std::string text_;
  int fontSize_ = 14;
  FontStyle fontStyle_ = FontStyle::Normal;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalWrapMode horizontal_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vertical_ = VerticalWrapMode::Truncate;
  bool richText_ = true;
  TextGenerator generator_;
  mutable TextGenerator layoutGenerator_;
  std::shared_ptr<Font> listened_;
  int listenToken_ = 0;
};

}  // namespace engine
