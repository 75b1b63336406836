/*
 * Keeps a chosen index within a list of options and shows its text in the caption. SetValue goes
 * through Set, which clamps, refreshes the caption and then notifies. Show activates the list
 * template and builds one row per option; a row's listener passes its index to SetValue, then
 * calls Hide, which removes the rows. Code that edits the public options directly must call
 * RefreshShownValue itself.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/ObjectTemplate.h"

namespace engine {

void Dropdown::Set(int v, bool notify) {
  // With three options, 7 is stored as 2 and -1 as 0. No options is a case of its own because
  // clamp's upper bound would be -1, below its lower one.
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

namespace {

// The path from `root` down to `t` as child indices (nothing when `t` is not below `root`).
std::optional<std::vector<int>> PathBelow(const Transform* root, const Transform* t) {
  // When `t` is `root` itself the path is empty, not missing, and Follow then returns the copy's
  // root. A label that is child 1 of child 0 gives {0, 1}.
  std::vector<int> path;
  for (; t && t != root; t = t->parent()) path.push_back(t->GetSiblingIndex());
  if (t != root) return std::nullopt;
  std::reverse(path.begin(), path.end());
  return path;
}

// The object at `path` below `root` in a copy of the tree the path was taken in.
GameObject* Follow(Transform* root, const std::optional<std::vector<int>>& path) {
  if (!path) return nullptr;
  for (int i : *path)
    if (!(root = root->GetChild(i))) return nullptr;
  return root->gameObject();
}

}  // namespace

void Dropdown::Show() {
  if (!IsInteractable()) return;
  // Set before the template check, so a drop-down without a template still counts as expanded and
  // the next click hides it.
  expanded_ = true;
  GameObject* list = listTemplate.get();
  if (!list) return;
  list->SetActive(true);
  BuildRows();
}

void Dropdown::Hide() {
  expanded_ = false;
  ClearRows();
  if (GameObject* list = listTemplate.get()) list->SetActive(false);
}

void Dropdown::BuildRows() {
  ClearRows();
  auto* rowTemplate = listTemplate->GetComponentInChildren<Toggle>(true);
  if (!rowTemplate) return;
  GameObject* item = rowTemplate->gameObject();
  Transform* itemTransform = item->transform();
  // Both fields point into the row template, not its copies, so their places are noted as paths
  // and followed in each copy.
  auto textPath = itemText ? PathBelow(itemTransform, itemText->transform()) : std::nullopt;
  auto imagePath = itemImage ? PathBelow(itemTransform, itemImage->transform()) : std::nullopt;
  Weak<Dropdown> self(this);
  for (int i = 0; i < optionCount(); ++i) {
    GameObject* row = Instantiate(*item, itemTransform->parent());
    if (!row) break;
    const OptionData& option = options[static_cast<size_t>(i)];
    row->SetName("Item " + std::to_string(i) + ": " + option.text);
    if (GameObject* label = Follow(row->transform(), textPath))
      if (auto* t = label->GetComponent<Text>()) t->SetText(option.text);
    if (GameObject* picture = Follow(row->transform(), imagePath))
      if (auto* image = picture->GetComponent<Image>()) {
        image->SetSprite(option.image);
        // An enabled Image without a sprite would draw a plain quad.
        image->SetEnabled(option.image != nullptr);
      }
    auto* toggle = row->GetComponent<Toggle>();
    toggle->SetIsOnWithoutNotify(i == value_);
    // The new state is ignored: either way the row is chosen and the list closes. The weak handle
    // covers a drop-down destroyed before its row.
    toggle->onValueChanged()->AddListener([self, i](bool) {
      if (Dropdown* d = self.get()) {
        d->SetValue(i);
        d->Hide();
      }
    });
    row->SetActive(true);
    rows_.emplace_back(toggle);
  }
  item->SetActive(false);
}

void Dropdown::ClearRows() {
  for (const auto& row : rows_)
    if (Toggle* t = row.get()) Object::Destroy(t->gameObject());
  rows_.clear();
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (expanded_) Hide();
  else Show();
}

}  // namespace engine
