// What a grey-out panel calls on every graphic of a subtree: −1 normal, 1 grey, 2 the second grey mode.
#pragma once

namespace redoubt {

class IGrayable {
 public:
  virtual ~IGrayable() = default;
  virtual void ChangeGray(int gray) = 0;
};

}  // namespace redoubt
