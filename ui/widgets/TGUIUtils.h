// Release helpers for scripts' object references.
#pragma once

namespace engine {
class Object;
}

namespace redoubt {

class ReferGameObjects;

class TGUIUtils {
 public:
  // Marks the table destroyed and drops its object list, unless it is already marked or has none.
  static void Release(ReferGameObjects* table);
  // A single object holds nothing to release.
  static void Release(engine::Object*) {}
};

}  // namespace redoubt
