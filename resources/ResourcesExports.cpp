// The resources subsystem's classes as scripts see them.
#include "bind/Class.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundleManager.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/CryptographHelper.h"
#include "resources/CustomCryptograph.h"
#include "resources/DownLoadStatus.h"
#include "resources/GUtility.h"
#include "resources/HTTPBreakPointLoader.h"
#include "resources/HTTPLoader.h"
#include "resources/Loader.h"
#include "resources/QuobeALG.h"
#include "resources/WaitForEvent.h"
#include "engine/AssetBundle.h"
#include "engine/Texture2D.h"
#include "engine/WebRequest.h"

namespace redoubt {

// Hands the Lua state a subset of the classes in ResourcesClasses. ABCache, ABDependManager,
// AssetCache, Atlas, AtlasRelative, ContentInstaller and DestroyAutoUnload are left out, so adding
// a class to that list does not by itself export it here.
void ExportResources(lua_State* L) {
  bind::Export<AppConfig, AppConfigABDepends, AppConfigABDependsItem, AppConfigCompareResult, AssetBundleManager,
               AssetBundlePathDefine, CryptographHelper, CustomCryptograph, GUtility, HTTPBreakPointLoader, HTTPLoader,
               Loader, QuobeALG, WaitForEvent>(L);
}

}  // namespace redoubt
