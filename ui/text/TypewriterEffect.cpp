/*
 * Reveals a text step by step by giving the label a longer and longer prefix of it. Setting the
 * text starts nothing: Restart, ResetToBeginning or OnEnable arms the reveal, and Step, called
 * from Update and directly by the first two, advances it. Step works on a UTF-16 copy of the text
 * and lets ParseSymbol jump over rich-text tags.
 */
#include "ui/text/TypewriterEffect.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Utf.h"
#include "engine/text/Utf16Index.h"

namespace redoubt {

TText* TypewriterEffect::mLabel() {
  if (!label_ && gameObject()) label_ = gameObject()->GetComponent<TText>();
  return label_.get();
}

void TypewriterEffect::SetFullText(std::string text) {
  mFullText = std::move(text);
  instant_ = false;
}

void TypewriterEffect::SetFullTextWithTime(std::string text, float time) {
  SetFullText(std::move(text));
  // Written as a negation so that a NaN time also counts as instant.
  if (!(time > 0)) {
    instant_ = true;
    return;
  }
  // For example, 45 units in 2 seconds give 22.5, rounded to 22; a result of 0 is raised to 1 in
  // Step.
  const double cps = std::nearbyint(static_cast<double>(engine::Utf16Length(mFullText)) / time);  // half to even
  charsPerSecond = cps > 2147483647.0 ? 2147483647 : static_cast<int>(cps);
}

void TypewriterEffect::Restart() {
  if (!mLabel()) return;
  mNextChar = 0;
  mReset = true;
  mActive = true;
  mCurrentOffset = mCutOffset = 0;
  Step();
}

void TypewriterEffect::ResetToBeginning() {
  // mReset still set means that the reveal was armed but has not stepped yet, so it keeps its
  // normal speed.
  if (mActive && !mReset) charsPerSecond = charsPerSecondFast;
  mNextChar = 0;
  mReset = true;
  mActive = true;
  mCurrentOffset = mCutOffset = 0;
  Step();
}

void TypewriterEffect::Finish() {
  if (mActive && !mReset) charsPerSecond = charsPerSecondFast;
}

void TypewriterEffect::OnEnable() {
  mReset = true;
  mActive = true;
}

void TypewriterEffect::Update() { Step(); }

void TypewriterEffect::ParseSymbol() {
  const int total = static_cast<int>(units_.size());
  if (total - mCurrentOffset < 4 || units_[static_cast<size_t>(mCurrentOffset)] != u'<') return;
  const bool closing = units_[static_cast<size_t>(mCurrentOffset) + 1] == u'/';
  if (closing) tempRichSymbol.clear();
  std::u16string name;
  for (int i = mCurrentOffset + 1; i < total; ++i) {
    const char16_t c = units_[static_cast<size_t>(i)];
    // The name ends at the first '=' or '>', so "<color=red>" gives "</color>".
    if (!closing && tempRichSymbol.empty() && (c == u'=' || c == u'>'))
      tempRichSymbol = "</" + engine::Utf16ToUtf8(name) + ">";
    if (c == u'>') {
      mCurrentOffset = i + 1;
      return;
    }
    name.push_back(c);
  }
  mCurrentOffset = total;  // the text ended inside the tag
}

void TypewriterEffect::Step() {
  if (!mActive) return;
  if (mReset) {
    mCurrentOffset = mCutOffset = 0;
    tempRichSymbol.clear();
    mNextChar = 0;
    mReset = false;
  }
  // An empty text leaves the effect active without calling onFinish, so a text set later starts at
  // the next step.
  if (mFullText.empty()) return;
  if (unitsOf_ != mFullText) {
    units_ = engine::Utf8ToUtf16(mFullText);
    unitsOf_ = mFullText;
  }
  TText* label = mLabel();
  const int total = static_cast<int>(units_.size());
  const double now = engine::Time::unscaledTime();
  while (mCurrentOffset < total && (instant_ || mNextChar <= now)) {
    if (charsPerSecond < 2) charsPerSecond = 1;
    if (label && label->supportRichText()) ParseSymbol();
    if (++mCurrentOffset > total) break;
    // Adds to the scheduled time, not to now, so late frames catch up: at 10 per second, a frame
    // 0.35 s after the first character shows three more.
    mNextChar = (mNextChar == 0 ? now : mNextChar) + 1.0 / charsPerSecond;
    if (label) label->SetText(engine::Utf16Substring(mFullText, 0, static_cast<size_t>(mCurrentOffset)) + tempRichSymbol);
  }
  if (mCurrentOffset >= total) {
    // Cleared before the callback, so that a Restart made inside onFinish is not cancelled
    // afterwards.
    mActive = false;
    if (onFinish) onFinish();
  }
}

}  // namespace redoubt
