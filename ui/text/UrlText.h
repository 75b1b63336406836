// A TText whose text may hold links, "<url=" value ">" visible text "</url>": the visible text is
// drawn plainly, and a click on it reports the link's value. Each layout rebuilds the link entries
// and their rectangles (one per text row), from the six vertices each character owns.
//
// A click of the event system reaches it as a pointer click handler: the pointer's screen position,
// seen through the camera the press was seen through, becomes a point of this component's local space,
// and HandleLocalClick looks it up in the link rectangles.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input/PointerEventData.h"
#include "ui/text/TText.h"

namespace redoubt {

struct ClickableTextEntry {
  REDOUBT_HOST_PLAIN_CLASS(ClickableTextEntry)  // the component's own bookkeeping
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::ShowWord>("ShowWord");
    d.template field<&Self::StartIndex>("StartIndex");
    d.template field<&Self::EndIndex>("EndIndex");
    d.template field<&Self::Rects>("Rects");
  }
  std::string ShowWord;           // the link's value
  int StartIndex = 0, EndIndex = 0;  // UTF-16 units of the tag-free text, end exclusive
  std::vector<engine::Rect> Rects;   // local units, one per row
};

class UrlText : public TText, public engine::IPointerClickHandler {
  REDOUBT_CLASS(UrlText, TText)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::OnClick>("OnClick");
  }

  std::function<void(std::string)> OnClick;
  std::vector<ClickableTextEntry> entries;

  // Removes the link tags from `text` and returns the links. A "</url>" before its "<url=", or a
  // "<url=" without ">", is not a link and stays as text.
  static std::vector<ClickableTextEntry> Modify(std::string& text);
  // Each entry's rectangles: the bounds of its characters' vertices (6i..6i+5), a new row wherever a
  // character's left edge lies left of the previous one's.
  static void ModifyRect(std::vector<ClickableTextEntry>& entries, const std::vector<engine::UIVertex>& vertices);
  // The first link one of whose rectangles holds the point: logged and reported through OnClick.
  // False when no link is there (or nobody listens).
  bool HandleLocalClick(engine::Vector2 localPoint);
  // The event system's click: the pointer's position through the press camera into local space.
  void OnPointerClick(engine::PointerEventData& e) override;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;
  std::string_view layoutText() const override { return laying_ ? std::string_view(plain_) : TText::layoutText(); }

 private:
  std::string plain_;
  bool laying_ = false;
};

}  // namespace redoubt
