// The kit's text component: the UI text graphic plus a second, signed-distance-field route chosen per
// text, mesh post-effects on the dynamic route (vertical columns, ellipsis cuts, underline, gradient,
// strike-through line, outline, shadow, in that order), localisation through a Lua function, an
// integer tween with a format string, measuring and the GM tool's hide switch.
//
// The SDF route falls back to the dynamic one while no SDF generator is built (SDFFont::CanGenerate).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/FrameTask.h"
#include "engine/text/Text.h"
#include "ui/text/IGrayable.h"
#include "ui/text/SDFFont.h"
#include "ui/text/KitGraphic.h"

namespace redoubt {

enum class TTextColorType { Single = 0, Gradient = 1 };

class TText : public KitGraphic<engine::Text>, public IGrayable {
  REDOUBT_CLASS(TText, engine::Text)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::ChangeGray>("ChangeGray");
    d.template method<&Self::SetLocalLanguage>("SetLocalLanguage");
    d.template method<&Self::TweenInt>("TweenInt");
    d.template method<&Self::TweenIntWithFormat>("TweenIntWithFormat");
    d.template method<&Self::ApplyLine>("ApplyLine");
    d.template method<&Self::GetTextHeight>("GetTextHeight");
    d.template method<&Self::GetTextSize>("GetTextSize");
    d.template method<&Self::GMHide>("GMHide");
    d.template staticField<&TText::getValueFunc>("getValueFunc");
    d.template field<&Self::colorType>("colorType");
    d.template field<&Self::isUnderLine>("isUnderLine");
    d.template field<&Self::isStrickLine>("isStrickLine");
    d.template field<&Self::isTailCut>("isTailCut");
    d.template field<&Self::isWrapTailCut>("isWrapTailCut");
    d.template field<&Self::strickLineColor>("strickLineColor");
    d.template field<&Self::isShadow>("isShadow");
    d.template field<&Self::shadowDistance>("shadowDistance");
    d.template field<&Self::shadowColor>("shadowColor");
    d.template field<&Self::isOutLine>("isOutLine");
    d.template field<&Self::outLineDistance>("outLineDistance");
    d.template field<&Self::outLineColor>("outLineColor");
    d.template field<&Self::gradientTopColor>("gradientTopColor");
    d.template field<&Self::gradientBottomColor>("gradientBottomColor");
    d.template field<&Self::isUseMultiLanguage>("isUseMultiLanguage");
    d.template field<&Self::languageKey>("languageKey");
    d.template field<&Self::fontStyleID>("fontStyleID");
    d.template field<&Self::colorStyleID>("colorStyleID");
    d.template field<&Self::isRevert>("isRevert");
    d.template field<&Self::xGap>("xGap");
    // Written through setters so that a new SDF font or switch re-checks the route at once.
    d.template property<&Self::sdfFont, &Self::SetSdfFont>("sdfFont");
    d.template property<&Self::forceDynamic, &Self::SetForceDynamic>("forceDynamic");
    d.template property<&Self::material, &Self::SetMaterial>("material");
    d.template property<&Self::mainTexture, nullptr>("mainTexture");
    d.template property<&Self::text, &Self::SetText>("text");
    d.template property<&Self::preferredWidth, nullptr>("preferredWidth");
    d.template property<&Self::preferredHeight, nullptr>("preferredHeight");
  }

  // The localisation function, one for all texts: a language key in, the text out. It outlives
  // restarts (a static), so the boot clears it before a new Lua state exists.
  static inline std::function<std::string(const std::string&)> getValueFunc;

  TTextColorType colorType = TTextColorType::Single;
  bool isUnderLine = false;
  bool isStrickLine = false;
  bool isTailCut = false;
  bool isWrapTailCut = false;
  engine::Color strickLineColor{1, 1, 1, 1};
  bool isShadow = false;
  engine::Vector2 shadowDistance{1, -1};
  engine::Color shadowColor{0, 0, 0, 1};
  bool isOutLine = false;
  engine::Vector2 outLineDistance{1, 1};
  engine::Color outLineColor{0.4f, 1, 0, 1};
  engine::Color gradientTopColor{1, 1, 1, 1};
  engine::Color gradientBottomColor{1, 0.92156863f, 0.015686275f, 1};
  bool isUseMultiLanguage = false;
  std::string languageKey;
  int fontStyleID = -1;
  int colorStyleID = -1;
  bool isRevert = false;
  int xGap = 0;

  const std::shared_ptr<SDFFont>& sdfFont() const { return sdfFont_; }
  void SetSdfFont(std::shared_ptr<SDFFont> font);
  bool forceDynamic() const { return forceDynamic_; }
  void SetForceDynamic(bool value);
  bool canSDF() const { return canSDF_; }
  engine::Vector2 sdfPerSize() const { return sdfPerSize_; }
  bool SdfCapable() const { return sdfFont_ && !forceDynamic_; }
  bool SdfRouteActive() const { return SdfCapable() && canSDF_; }
  int gray() const { return ctrl.gray; }

  // Stops a running tween; re-checks the SDF route when the text changes; then stores it.
  void SetText(std::string_view text) override;
  // The assigned material, else the controller's shared one, else the default of the route.
  std::shared_ptr<engine::Material> material() const override;
  std::shared_ptr<engine::Texture2D> mainTexture() const override;
  float preferredWidth() const override;
  float preferredHeight() const override;

  void ChangeGray(int gray) override;
  // Takes the text from getValueFunc(languageKey) when translation is on and possible.
  void SetLocalLanguage();
  void TweenInt(int from, int to, float duration) { TweenIntWithFormat("{0}", from, to, duration); }
  void TweenIntWithFormat(std::string format, int from, int to, float duration);
  bool tweenRunning() const { return !tweenCor_.done(); }
  // One line quad per text line of the last layout, `hdelta` of the line's height below its top,
  // `sizeDelta` × the height of "_" thick.
  void ApplyLine(engine::MeshBuilder& vh, float hdelta, engine::Color color, float sizeDelta);
  float GetTextHeight(std::string text);
  engine::Vector2 GetTextSize(std::string text, float maxWidth, float minHeight);
  // Hides (disables) or shows the component unless its text is made of ASCII digits only.
  void GMHide(bool hide);

  void Awake() override;
  // What the SDF route lays out with, built fresh for every call.
  SDFGenerateInfo MakeSDFGenerateInfo() const;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;
  virtual void OnSDFPopulateMesh(engine::MeshBuilder& vh);
  // The SDF fill on the SDF route, else the plain dynamic fill; no post-effects.
  virtual void TextOnPopulateMesh(engine::MeshBuilder& vh);
  // The post-effect chain, in its fixed order.
  virtual void OnAdvPopulateMesh(engine::MeshBuilder& vh);

 private:
  void CheckSDF(std::string_view text);
  void RecheckRoute();
  engine::FrameTask Tween(std::string format, int from, int to, float duration);
  // The quads of "..." laid out with these settings, in local units (triangle lists, six per dot).
  void EllipsisQuads(std::vector<engine::UIVertex>& out, engine::Rect& bounds);
  void Columns(engine::MeshBuilder& vh);
  void TailCut(engine::MeshBuilder& vh);
  void WrapTailCut(engine::MeshBuilder& vh);

  std::shared_ptr<SDFFont> sdfFont_;
  bool forceDynamic_ = false;
  bool canSDF_ = true;
  engine::Vector2 sdfPerSize_;
  engine::TaskHandle tweenCor_;
};

// "{0}" (also "{0:D3}", zero-padded) replaced by the value; "{{" and "}}" are braces.
std::string FormatInteger(std::string_view format, long long value);

}  // namespace redoubt
