// A login outcome that scripts create and pass around; the host itself does not read it.
#pragma once

#include "engine/ClassDecl.h"

namespace redoubt {

class LoginResultData {
  REDOUBT_PLAIN_CLASS(LoginResultData)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template constructor<>();
    d.template field<&Self::isSuc>("isSuc");
  }

  bool isSuc = false;
};

}  // namespace redoubt
