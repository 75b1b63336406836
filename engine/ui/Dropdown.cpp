#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

void Dropdown::Set(int v, bool notify) {
  int next = options.empty() ? 0 : std::clamp(v, 0, optionCount() - 1);
  bool changed = next != value_;
  value_ = next;
  RefreshShownValue();
  if (changed && notify) onValueChanged_->Invoke(value_);
}

void Dropdown::AddOptions(std::vector<std::string> texts) {
  for (auto& t : texts) options.push_back({std::move(t), nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptionData(std::vector<OptionData> more) {
  for (auto& o : more) options.push_back(std::move(o));
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

std::string Dropdown::GetOptionText(int index) const {
  if (index < 0 || index >= optionCount()) return {};
  return options[static_cast<size_t>(index)].text;
}

void Dropdown::SetCaptionText(Text* t) {
  caption_ = t;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* t = caption_.get()) t->SetText(GetOptionText(value_));
}

void Dropdown::Show() {
  if (!IsInteractable()) return;
  expanded_ = true;
  if (GameObject* list = listTemplate.get()) list->SetActive(true);
}

void Dropdown::Hide() {
  expanded_ = false;
  if (GameObject* list = listTemplate.get()) list->SetActive(false);
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (expanded_) Hide();
  else Show();
}

}  // namespace engine
