// The contract of a registered service: SingtonInit runs once, right after the service was created
// and registered (so a lookup of its own type from inside finds it).
#pragma once

namespace redoubt {

class ISington {
 public:
  virtual ~ISington() = default;
  virtual void SingtonInit() = 0;
};

}  // namespace redoubt
