// The resources subsystem's classes.
#include "bind/ClassList.h"
#include "bind/EngineClasses.h"
#include "engine/AssetBundle.h"
#include "engine/Texture2D.h"
#include "engine/WebRequest.h"
#include "resources/ABCache.h"
#include "resources/ABDependManager.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundleManager.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/Atlas.h"
#include "resources/AtlasRelative.h"
#include "resources/ContentInstaller.h"
#include "resources/ContentTools.h"
#include "resources/CryptographHelper.h"
#include "resources/CustomCryptograph.h"
#include "resources/DestroyAutoUnload.h"
#include "resources/DownLoadStatus.h"
#include "resources/GUtility.h"
#include "resources/HTTPBreakPointLoader.h"
#include "resources/HTTPLoader.h"
#include "resources/Loader.h"
#include "resources/QuobeALG.h"
#include "resources/WaitForEvent.h"
#include "startup/HostClasses.h"

namespace redoubt {

// The list is built on the first call, and later calls return the same static object, so the
// reference stays usable while the program runs.
const engine::ClassList& ResourcesClasses() {
  // This list is wider than the one in ExportResources: ABCache, Atlas and ContentInstaller, for
  // instance, appear only here. A class that scripts should see has to be added in both places.
  // DownLoadStatus comes in through the second argument as a ready declaration, not as a template
  // argument.
  static const engine::ClassList list =
      bind::ClassListOf<AppConfig, AppConfigABDepends, AppConfigABDependsItem, AppConfigCompareResult, ABCache, ABDependManager,
                        AssetBundleManager, AssetBundlePathDefine, AssetCache, Atlas, AtlasRelative, ContentInstaller, CryptographHelper,
                        CustomCryptograph, DestroyAutoUnload, GUtility, HTTPBreakPointLoader, HTTPLoader, Loader, QuobeALG,
                        WaitForEvent>("resources", {DeclareDownLoadStatus()});
  return list;
}

// Installs the engine's list first and the resources list after it.
void RegisterResourceClasses() {
  engine::ClassLists::Install(bind::EngineClasses());
  engine::ClassLists::Install(ResourcesClasses());
}

}  // namespace redoubt
