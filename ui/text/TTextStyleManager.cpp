/*
 * Looks up numbered text and colour styles in the current engine's manager and applies them to a
 * text. The constructor stores the new manager in an engine slot as a weak reference, and the
 * static operations fetch it from there. A style that is found copies its values onto the text,
 * which is then marked dirty so that it is rebuilt.
 */
#include "ui/text/TTextStyleManager.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace redoubt {

namespace {

// The registered manager, one per engine (kept in the engine's slots).
struct RegisteredStyleManager {
  engine::Weak<TTextStyleManager> manager;
};

engine::Weak<TTextStyleManager>* Registered() {
  engine::Engine* e = engine::Engine::TryCurrent();
  return e ? &e->Slot<RegisteredStyleManager>().manager : nullptr;
}

template <class T>
T* Entry(const std::vector<engine::Weak<T>>& list, int id) {
  // Valid ids run from 1 to size() - 1: in a list of three, 1 and 2 can match. Testing id < 1
  // first keeps a negative id from becoming a huge index in the cast.
  if (id < 1 || static_cast<size_t>(id) >= list.size()) return nullptr;
  return list[static_cast<size_t>(id)].get();
}

}  // namespace

TTextStyleManager::TTextStyleManager() {
  if (auto* slot = Registered()) {
    *slot = this;
    engine::AnnounceStaticChange();
  }
}

TTextStyleManager* TTextStyleManager::instance() {
  auto* slot = Registered();
  return slot ? slot->get() : nullptr;
}

void TTextStyleManager::SetStyle(int id, TText* com) {
  TTextStyleManager* m = instance();
  if (!m) return;
  if (TTextStyle* style = Entry(m->styles, id)) {
    // The style is looked up before this test, so an unknown id is logged even when com is null.
    if (!com) return;
    style->ApplyStyle(com);
    com->fontStyleID = id;
    com->SetAllDirty();
    return;
  }
  engine::Log::Info("没有这个Text Style " + std::to_string(id) + "了，请修改代码重新设置。");
}

void TTextStyleManager::SetColor(int id, TText* com) {
  TTextStyleManager* m = instance();
  if (!m) return;
  if (TTextStyleColor* style = Entry(m->colors, id)) {
    if (!com) return;
    style->ApplyStyle(com);
    com->SetAllDirty();
    return;
  }
  engine::Log::Error("没有这个Color Style " + std::to_string(id) + "了，请修改代码重新设置。");
}

engine::Color TTextStyleManager::GetColor(int id) {
  TTextStyleManager* m = instance();
  if (!m) return engine::Color::white();
  if (TTextStyleColor* style = Entry(m->colors, id)) return style->color;
  engine::Log::Info("没有这个Color Style " + std::to_string(id) + "了");
  return engine::Color::white();
}

}  // namespace redoubt
