// A drop-down: a list of options (text and an optional picture) and the chosen one's index. The
// caption shows the chosen option's text; onValueChanged runs only when the index changes. The list
// itself is the `template` object, shown by Show and hidden by Hide or a choice.
//
// Rows: the first Toggle inside the template (active or not) is the row template. Show makes one
// copy of it per option beside it, fills the copy's counterparts of `itemText` and `itemImage` (the
// row template's label and picture) and turns on the chosen option's toggle; the row template
// itself stays hidden. Clicking a row chooses its option and hides the list; the rows are removed
// when the list is hidden.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "engine/text/Text.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Toggle.h"

namespace engine {

struct OptionData {
  REDOUBT_PLAIN_CLASS(OptionData)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::text>("text");
    d.template field<&Self::image>("image");
  }
  std::string text;
  std::shared_ptr<Sprite> image;
};

class Dropdown : public Selectable, public IPointerClickHandler {
  REDOUBT_CLASS(Dropdown, Selectable)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::value, &Self::SetValue>("value");
    d.template property<&Self::optionCount, nullptr>("optionCount");
    d.template property<&Self::captionText, &Self::SetCaptionText>("captionText");
    d.template field<&Self::listTemplate>("template");
    d.template field<&Self::itemText>("itemText");
    d.template field<&Self::itemImage>("itemImage");
    d.template property<&Self::onValueChanged, nullptr>("onValueChanged");
    d.template property<&Self::isExpanded, nullptr>("isExpanded");
    d.template method<&Self::AddOptions>("AddOptions");
    d.template method<&Self::ClearOptions>("ClearOptions");
    d.template method<&Self::GetOptionText>("GetOptionText");
    d.template method<&Self::RefreshShownValue>("RefreshShownValue");
    d.template method<&Self::SetValueWithoutNotify>("SetValueWithoutNotify");
    d.template method<&Self::Show>("Show");
    d.template method<&Self::Hide>("Hide");
  }
  int value() const { return value_; }
  // Clamped to the options (0 with none).
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  int optionCount() const { return static_cast<int>(options.size()); }
  void AddOptions(std::vector<std::string> texts);
  void AddOptionData(std::vector<OptionData> more);
  void ClearOptions();
  // The option's text, or "" outside the list.
  std::string GetOptionText(int index) const;
  Text* captionText() const { return caption_.get(); }
  void SetCaptionText(Text* t);
  void RefreshShownValue();
  const std::shared_ptr<DropdownEvent>& onValueChanged() const { return onValueChanged_; }
  bool isExpanded() const { return expanded_; }
  void Show();
  void Hide();

  std::vector<OptionData> options;
  Weak<GameObject> listTemplate;
  Weak<Text> itemText;
  Weak<Image> itemImage;
  // The rows Show made, in option order (empty while hidden).
  std::vector<Weak<Toggle>> rows() const { return rows_; }

  void OnPointerClick(PointerEventData& e) override;

 private:
  void Set(int v, bool notify);
  void BuildRows();
  void ClearRows();
  int value_ = 0;
  bool expanded_ = false;
  Weak<Text> caption_;
  std::vector<Weak<Toggle>> rows_;
  std::shared_ptr<DropdownEvent> onValueChanged_ = std::make_shared<DropdownEvent>();
};

}  // namespace engine
