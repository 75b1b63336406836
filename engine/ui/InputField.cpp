/*
 * Keeps an edited string in step with a Text component and its listeners. Typed input, limit
 * changes and the setters end in Set, which trims, compares, stores, shows and then notifies, in
 * that order.
 */
#include "engine/ui/InputField.h"

#include "engine/Engine.h"

namespace engine {

namespace {
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `limit` code points of `s` (all with limit 0).
std::string Limited(const std::string& s, int limit) {
  if (limit <= 0) return s;
  int points = 0;
  // Counting skips continuation bytes, so a cut never splits a UTF-8 sequence: "aéb" with limit 2
  // keeps its first 3 bytes.
  for (size_t i = 0; i < s.size(); ++i)
    if (!IsContinuation(s[i]) && points++ == limit) return s.substr(0, i);
  return s;
}

void PopCodePoint(std::string& s) {
  while (!s.empty() && IsContinuation(s.back())) s.pop_back();
  if (!s.empty()) s.pop_back();
}
}  // namespace

void InputField::Set(std::string t, bool notify) {
  t = Limited(t, limit_);
  // Compared after trimming, so typing into a full field raises no event.
  if (t == text_) return;
  text_ = std::move(t);
  if (Text* shown = shown_.get()) shown->SetText(text_);
  if (notify) onValueChanged_->Invoke(text_);
}

void InputField::SetCharacterLimit(int n) {
  limit_ = n < 0 ? 0 : n;
  SetText(text_);
}

void InputField::SetTextComponent(Text* t) {
  shown_ = t;
  if (t) t->SetText(text_);
}

void InputField::ActivateInputField() {
  if (isActiveAndEnabled() && IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener calling this again returns at the guard.
  focused_ = false;
  onEndEdit_->Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::Update() {
  if (!focused_) return;
  Input& in = Engine::Current().input();
  std::string next = text_;
  if (in.GetKeyDown(KeyCode::Backspace)) PopCodePoint(next);
  for (char c : in.inputString())
    if (c != '\n' && c != '\r' && c != '\b') next += c;
  SetText(std::move(next));
  // Comes after SetText, so onEndEdit includes characters typed this frame.
  if (in.GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

}  // namespace engine
