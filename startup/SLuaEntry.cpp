/*
 * Brings up the Lua state and feeds it scripts. BeginLua has StartState build the state and
 * install the loader, then runs the macro script, the RELEASE line and the launcher in that order.
 * The loader is a static function, so Find asks the service registry for the entry that holds the
 * folder list. File and built-in scripts both pass through DealLuaBytes before they reach the
 * caller.
 */
#include "startup/SLuaEntry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Application.h"
#include "startup/HostClasses.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/TextAsset.h"
#include "resources/ContentInstaller.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/CustomCryptograph.h"
#include "resources/Loader.h"
#include "resources/LuaZipHelper.h"
#include "resources/QuobeALG.h"

namespace redoubt {
namespace {

// None when the file cannot be opened; an empty file gives empty bytes.
std::optional<engine::Bytes> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return engine::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void SLuaEntry::StartState() {
  luaEncodePaths = {AssetBundlePathDefine::deCompressPath()};
  // The class lists go in before the server is created and initialised.
  InstallClassLists();
  lua = std::make_unique<bind::LuaServer>();
  lua->Init();
  lua->BecomeMain();
  bind::SetScriptLoader(&SLuaEntry::LoaderDel);
}

void SLuaEntry::BeginLua() {
  StartState();
  RunMacro();
  lua->RunString("RELEASE = true");
  // The installer is told only when the launcher script reports success.
  if (lua->RunScript("launcher")) ContentInstaller::LauncherReached();
}

void SLuaEntry::RunMacro() {
  const std::string path = engine::Application::streamingAssetsPath() + "/macro.bytes";
  try {
    std::optional<engine::Bytes> macro = Loader::BlockLoadBytes(path);
    // Thrown so that a missing file is logged by the same handler as a bad one.
    if (!macro) throw std::runtime_error("cannot be read");
    CustomCryptograph::Encrypt(*macro, CustomCryptograph::MacroKey());
    lua->RunChunk(LuaZipHelper::GetDecompressBytes(*macro), "tmp");
  } catch (const std::exception& e) {
    // A package without a readable macro script is broken; the launcher still gets its chance.
    engine::Log::Error("The macro script " + path + " failed: " + e.what());
  }
}

std::optional<engine::Bytes> SLuaEntry::Find(std::string_view pointedName) {
  const std::string hex = QuobeALG::EncodeHexString(pointedName);
  // Contains is asked first because instance() would create the service, and a script lookup
  // should not do that. Without an entry the built-in scripts are still searched.
  SLuaEntry* self = SingtonMng::Contains<SLuaEntry>() ? instance() : nullptr;
  if (self)
    for (const std::string& folder : self->luaEncodePaths)
      if (auto bytes = ReadWhole(std::filesystem::path(folder) / (hex + ".bytes"))) return DealLuaBytes(std::move(*bytes));
  if (auto asset = engine::Resources::Load<engine::TextAsset>(hex)) return DealLuaBytes(asset->bytes());
  return std::nullopt;
}

std::optional<engine::Bytes> SLuaEntry::LoaderDel(std::string_view name) {
  std::string pointed(name);
  std::replace(pointed.begin(), pointed.end(), '/', '.');
  // With CaseName "x", "ui/login" is first sought as "case.case_x.ui.login", then as "ui.login".
  if (CaseName != "base")
    if (auto variant = Find("case.case_" + CaseName + "." + pointed)) return variant;
  return Find(pointed);
}

engine::Bytes SLuaEntry::DealLuaBytes(engine::Bytes bytes) {
  CustomCryptograph::Encrypt(bytes, CustomCryptograph::ScriptKey());
  return LuaZipHelper::GetDecompressBytes(bytes);
}

void SLuaEntry::OnDestroy() {
  // The state is null if StartState never ran or this has already run.
  if (!lua) return;
  // The loader is removed before the state closes.
  bind::ClearScriptLoader();
  lua->Close();
  lua.reset();
}

}  // namespace redoubt
