// The kit's text component. For now it holds its text and the process-wide translation function;
// rendering, styles and effects grow here.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"

namespace redoubt {

class TText : public engine::Component {
  REDOUBT_CLASS(TText, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template staticField<&TText::getValueFunc>("getValueFunc");
    d.template property<&Self::text, &Self::SetText>("text");
    d.template field<&Self::isUseMultiLanguage>("isUseMultiLanguage");
    d.template field<&Self::languageKey>("languageKey");
    d.template method<&Self::SetLocalLanguage>("SetLocalLanguage");
  }

  // The localisation function, one for all texts: a language key in, the text out. It outlives
  // restarts (a static), so the boot clears it before a new Lua state exists.
  static inline std::function<std::string(const std::string&)> getValueFunc;

  bool isUseMultiLanguage = false;
  std::string languageKey;

  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // Takes the text from getValueFunc(languageKey) when translation is on and possible.
  void SetLocalLanguage() {
    if (isUseMultiLanguage && !languageKey.empty() && getValueFunc) SetText(getValueFunc(languageKey));
  }
  void Awake() override { SetLocalLanguage(); }

 private:
  std::string text_;
};

}  // namespace redoubt
