// Fills its label, when first active, with "v" + the package version and, when the manifest is
// loaded and has a build part, "(build)": package 1.3.200 with manifest 1.3.207 shows v1.3.200(207).
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Weak.h"
#include "ui/text/TText.h"

namespace redoubt {

class ShowVersionText : public engine::Component {
  REDOUBT_HOST_CLASS(ShowVersionText, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::label>("label");
  }

  engine::Weak<TText> label;

  // The label text for a package version and a manifest version (empty: no manifest).
  static std::string LabelText(const std::string& packageVersion, const std::string& manifestVersion);
  void Start() override;
};

}  // namespace redoubt
