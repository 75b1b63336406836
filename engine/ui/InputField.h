// A one-line text field. A click focuses it; while focused, the text typed this frame
// (Input::inputString) is appended up to characterLimit code points (0: no limit), Backspace
// removes the last code point, and Return ends the edit. onValueChanged runs on every change of the
// text, onEndEdit with the text when the field loses focus (Return, DeactivateInputField, or being
// disabled while focused).
#pragma once

#include <memory>
#include <string>

#include "engine/text/Text.h"
#include "engine/ui/Selectable.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler {
  REDOUBT_CLASS(InputField, Selectable)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::text, &Self::SetText>("text");
    d.template property<&Self::characterLimit, &Self::SetCharacterLimit>("characterLimit");
    d.template property<&Self::textComponent, &Self::SetTextComponent>("textComponent");
    d.template property<&Self::isFocused, nullptr>("isFocused");
    d.template property<&Self::onValueChanged, nullptr>("onValueChanged");
    d.template property<&Self::onEndEdit, nullptr>("onEndEdit");
    d.template method<&Self::ActivateInputField>("ActivateInputField");
    d.template method<&Self::DeactivateInputField>("DeactivateInputField");
    d.template method<&Self::SetTextWithoutNotify>("SetTextWithoutNotify");
  }
  const std::string& text() const { return text_; }
  void SetText(std::string t) { Set(std::move(t), true); }
  void SetTextWithoutNotify(std::string t) { Set(std::move(t), false); }
  int characterLimit() const { return limit_; }
  void SetCharacterLimit(int n);
  Text* textComponent() const { return shown_.get(); }
  void SetTextComponent(Text* t);
  bool isFocused() const { return focused_; }
  const std::shared_ptr<InputFieldEvent>& onValueChanged() const { return onValueChanged_; }
  const std::shared_ptr<InputFieldEvent>& onEndEdit() const { return onEndEdit_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& e) override;
  void Update() override;
  void OnDisable() override;

 private:
  void Set(std::string t, bool notify);
  std::string text_;
  int limit_ = 0;
  bool focused_ = false;
  Weak<Text> shown_;
  std::shared_ptr<InputFieldEvent> onValueChanged_ = std::make_shared<InputFieldEvent>();
  std::shared_ptr<InputFieldEvent> onEndEdit_ = std::make_shared<InputFieldEvent>();
};

}  // namespace engine
