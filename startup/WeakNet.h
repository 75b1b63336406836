// Whether the HTTP loader adds a random wait of up to three seconds before each request, to try
// scripts against a slow network (scripts set it as LuaHelper.isSimualteWeakNet).
#pragma once

namespace redoubt {

struct WeakNet {
  static inline engine::StaticValue<bool> simulate{false};
};

}  // namespace redoubt
