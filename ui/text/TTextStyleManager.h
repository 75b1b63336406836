// The game's typography: numbered text styles and colour styles (number 0 is never a style), applied
// to any TText by number. The last manager created is the one the static operations use; a destroyed
// manager counts as none, and each engine has its own.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "ui/text/TTextStyle.h"
#include "ui/text/TTextStyleColor.h"

namespace redoubt {

class TTextStyleManager : public engine::Component {
  REDOUBT_CLASS(TTextStyleManager, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::styles>("styles");
    d.template field<&Self::colors>("colors");
    d.template function<&Self::SetStyle>("SetStyle");
    d.template function<&Self::SetColor>("SetColor");
    d.template function<&Self::GetColor>("GetColor");
    d.template function<&Self::GetStyleColor>("GetStyleColor");
  }

  std::vector<engine::Weak<TTextStyle>> styles;
  std::vector<engine::Weak<TTextStyleColor>> colors;

  TTextStyleManager();
  static TTextStyleManager* instance();

  // Text style `id` onto `com`, then `com.fontStyleID` = id and a full rebuild; an id naming no style
  // logs (information) and changes nothing. Without a manager: nothing, silently.
  static void SetStyle(int id, TText* com);
  // Colour style `id` onto `com` and a full rebuild (colorStyleID is left alone); a miss logs an error.
  static void SetColor(int id, TText* com);
  // The plain colour of colour style `id`; white for a miss (logged) or without a manager (silently).
  static engine::Color GetColor(int id);
  static engine::Color GetStyleColor(int id) { return GetColor(id); }
};

}  // namespace redoubt
