/*
 * Turns link markup into plain text with clickable areas. During mesh building, Modify strips the
 * tags and records each link's character range, the base text lays out the stripped string, and
 * ModifyRect turns the ranges into rectangles from the resulting vertices. A click is converted to
 * local space and tested against those rectangles, so links respond to the most recently built
 * layout.
 */
#include "ui/text/UrlText.h"

#include <algorithm>
#include <limits>

#include "engine/Log.h"
#include "engine/input/RectTransformUtility.h"
#include "engine/Utf.h"
#include "startup/ObjectPool.h"

namespace redoubt {

std::vector<ClickableTextEntry> UrlText::Modify(std::string& text) {
  static constexpr std::u16string_view kOpen = u"<url=", kClose = u"</url>";
  std::u16string s = engine::Utf8ToUtf16(text);
  std::vector<ClickableTextEntry> out;
  size_t p = 0;
  for (;;) {
    const size_t open = s.find(kOpen, p);
    if (open == std::u16string::npos) break;
    const size_t gt = s.find(u'>', open + kOpen.size());
    if (gt == std::u16string::npos) break;  // an opening tag never closed: no link from here on
    const size_t close = s.find(kClose, gt + 1);  // a "</url>" before the link is plain text
    if (close == std::u16string::npos) break;
    ClickableTextEntry e;
    e.ShowWord = engine::Utf16ToUtf8(s.substr(open + kOpen.size(), gt - open - kOpen.size()));
    e.StartIndex = static_cast<int>(open);
    // In "ab<url=7>cd</url>e", open is 2, gt is 8 and close is 11, so the word is "7" and the
    // range is 2 to 4 of "abcde".
    e.EndIndex = static_cast<int>(open + (close - gt - 1));
    s = s.substr(0, open) + s.substr(gt + 1, close - gt - 1) + s.substr(close + kClose.size());
    // The tags are already cut out of s, so EndIndex is where the text after this link begins.
    p = static_cast<size_t>(e.EndIndex);
    out.push_back(std::move(e));
  }
  if (!out.empty()) text = engine::Utf16ToUtf8(s);
  return out;
}

void UrlText::ModifyRect(std::vector<ClickableTextEntry>& entries, const std::vector<engine::UIVertex>& vertices) {
  constexpr float kBig = std::numeric_limits<float>::max();
  for (ClickableTextEntry& e : entries) {
    e.Rects.clear();
    float rowMinX = kBig, rowMinY = kBig, rowMaxX = -kBig, rowMaxY = -kBig;
    float previousMinX = kBig;
    auto flush = [&] {
      // An untouched row still has its minimum above its maximum and adds no rectangle, as for a
      // link without visible text.
      if (rowMinX <= rowMaxX) e.Rects.push_back({rowMinX, rowMinY, rowMaxX - rowMinX, rowMaxY - rowMinY});
      rowMinX = rowMinY = kBig;
      rowMaxX = rowMaxY = -kBig;
    };
    for (int i = e.StartIndex; i < e.EndIndex; ++i) {
      const size_t first = static_cast<size_t>(i) * 6;
      // The mesh may hold fewer characters than the text; the rest of the link then gets no
      // rectangle.
      if (first >= vertices.size()) break;
      float minX = kBig, minY = kBig, maxX = -kBig, maxY = -kBig;
      for (size_t v = first; v < std::min(first + 6, vertices.size()); ++v) {
        const engine::Vector3 p = vertices[v].position;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
      // Left edges at 0, 10, 20 and then 0 close the first row at the fourth character, which
      // starts a second rectangle.
      if (minX < previousMinX && previousMinX != kBig) flush();  // back to the left: the next row
      previousMinX = minX;
      rowMinX = std::min(rowMinX, minX), rowMaxX = std::max(rowMaxX, maxX);
      rowMinY = std::min(rowMinY, minY), rowMaxY = std::max(rowMaxY, maxY);
    }
    flush();
  }
}

void UrlText::OnPopulateMesh(engine::MeshBuilder& vh) {
  plain_ = text();
  entries = Modify(plain_);
  // While this is set, layoutText returns a view of plain_, so plain_ must not change until the
  // layout is done.
  laying_ = true;
  TextOnPopulateMesh(vh);
  laying_ = false;
  ListPool<engine::UIVertex>::Scoped list;
  vh.ReadStream(*list);
  // Measured before OnAdvPopulateMesh receives the mesh, because the ranges rely on six vertices
  // per character in text order.
  ModifyRect(entries, *list);
  OnAdvPopulateMesh(vh);
}

bool UrlText::HandleLocalClick(engine::Vector2 localPoint) {
  if (!OnClick || entries.empty()) return false;
  for (const ClickableTextEntry& e : entries)
    for (const engine::Rect& r : e.Rects)
      if (r.Contains(localPoint)) {
        engine::Log::Info(e.ShowWord);
        OnClick(e.ShowWord);
        return true;
      }
  return false;
}

void UrlText::OnPointerClick(engine::PointerEventData& e) {
  if (!OnClick || entries.empty()) return;
  engine::Vector2 local;
  if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*transform(), e.position, e.pressEventCamera(), local))
    HandleLocalClick(local);
}

}  // namespace redoubt
