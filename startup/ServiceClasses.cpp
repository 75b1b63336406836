// The start-up services' classes (the part of the folder every subsystem stands on).
#include "bind/ClassList.h"
#include "startup/HostClasses.h"
#include "startup/MyRandom.h"
#include "startup/OrvelDispatcher.h"
#include "startup/SingtonMng.h"
#include "startup/YieldHelper.h"

namespace redoubt {

const engine::ClassList& StartupServiceClasses() {
  static const engine::ClassList list = bind::ClassListOf<SingtonMng, YieldHelper, OrvelDispatcher, MyRandom>("startup");
  return list;
}

}  // namespace redoubt
