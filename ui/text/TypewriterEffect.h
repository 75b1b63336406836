// Reveals the text of the TText on the same object character by character, on unscaled time, several
// characters in one frame when time ran ahead. With rich text on, a tag is skipped whole and, while
// the reveal is inside one, its closing tag ("</name>") is appended, so the shown text stays well
// formed. Positions count UTF-16 units and never stop inside a surrogate pair.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "ui/text/TText.h"

namespace redoubt {

class TypewriterEffect : public engine::Component {
  REDOUBT_CLASS(TypewriterEffect, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::SetFullText>("SetFullText");
    d.template method<&Self::SetFullTextWithTime>("SetFullTextWithTime");
    d.template method<&Self::ResetToBeginning>("ResetToBeginning");
    d.template method<&Self::Restart>("Restart");
    d.template method<&Self::Finish>("Finish");
    d.template method<&Self::OnDestroy>("OnDestroy");
    d.template field<&Self::charsPerSecond>("charsPerSecond");
    d.template property<nullptr, &Self::SetOnFinish>("onFinish");
    d.template property<&Self::isActive, nullptr>("isActive");
    d.template property<&Self::mLabel, nullptr>("mLabel");
  }

  int charsPerSecond = 15;
  int charsPerSecondFast = 100;
  std::string mFullText;
  std::string tempRichSymbol;
  int mCurrentOffset = 0;
  int mCutOffset = 0;
  double mNextChar = 0;
  bool mReset = true;
  bool mActive = false;
  std::function<void()> onFinish;

  void SetOnFinish(std::function<void()> f) { onFinish = std::move(f); }
  bool isActive() const { return mActive; }
  // The text component on this object, found on first use.
  TText* mLabel();

  void SetFullText(std::string text);
  // Also sets the speed so that the whole text takes `time` seconds; a time of 0 or less shows it all
  // at the next step.
  void SetFullTextWithTime(std::string text, float time);
  // Starts over; a reveal in progress switches to the fast speed, which stays.
  void ResetToBeginning();
  void Restart();
  // Shows the rest at the fast speed.
  void Finish();

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override { onFinish = nullptr; }

 private:
  void Step();
  void ParseSymbol();

  engine::Weak<TText> label_;
  std::u16string units_;  // mFullText as UTF-16 units
  std::string unitsOf_;   // the text units_ was made from
  bool instant_ = false;
};

}  // namespace redoubt
