// The Lua host: creates the game's Lua state with every exported class, installs the script loader
// (a script by name from the update folder, else from the package's built-in scripts, deciphered and
// decompressed), runs the macro script, sets RELEASE and runs "launcher".
//
// A scene service: a restart destroys it, which uninstalls the loader and closes the state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/LuaServer.h"
#include "engine/Bytes.h"
#include "startup/SingtonMng.h"

namespace redoubt {

class SLuaEntry : public engine::Component, public ISington {
  REDOUBT_HOST_CLASS(SLuaEntry, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  // Selects a variant script set; "base" for none.
  static inline std::string CaseName = "base";

  std::vector<std::string> luaEncodePaths;
  std::unique_ptr<bind::LuaServer> lua;

  static SLuaEntry* instance() { return SingtonMng::GetMono<SLuaEntry>(); }

  // Builds the state, runs the macro script, sets RELEASE and runs "launcher".
  void BeginLua();
  // The first half of BeginLua: the state with every export and the loader, nothing run yet.
  void StartState();

  // The script loader: the bytes of `name` ("ui/login"), or none when it is in neither place.
  static std::optional<engine::Bytes> LoaderDel(std::string_view name);
  // Deciphers one script file in place with the script key and decompresses it.
  static engine::Bytes DealLuaBytes(engine::Bytes bytes);

  void SingtonInit() override {}
  void OnDestroy() override;

 private:
  static std::optional<engine::Bytes> Find(std::string_view pointedName);
  void RunMacro();
};

}  // namespace redoubt
