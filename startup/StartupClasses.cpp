// The Lua host's, the toolbox's and the boot's classes, and the list of every folder's lists.
#include "bind/ClassList.h"
#include "bind/EngineClasses.h"
#include "startup/Begin.h"
#include "startup/DevelopmentTips.h"
#include "startup/FPS.h"
#include "startup/GMPanel.h"
#include "startup/GMPasswordCheck.h"
#include "startup/HostClasses.h"
#include "startup/LuaHelper.h"
#include "startup/LuaJson.h"
#include "startup/SLuaEntry.h"
#include "startup/ShowVersionText.h"

namespace redoubt {

// Built on the first call and kept for the process, so callers share one list object and its
// address stays valid. StartupServiceClasses uses the same "startup" name for its own list.
const engine::ClassList& StartupClasses() {
  static const engine::ClassList list =
      bind::ClassListOf<LuaHelper, LuaJson, SLuaEntry, Begin, ShowVersionText, DevelopmentTips, GMPlugin, GMPasswordCheck,
                        GMPluginBtnAction, GMPluginDropdown, GMPluginInputAction, GMPluginToggleAction, FPS>("startup");
  return list;
}

// SLuaEntry::StartState calls this each time it builds a state, so after a restart the same lists
// are installed again.
void InstallClassLists() {
  // Goes through pointers, because an initializer list cannot hold references and copying the
  // lists would be needless.
  for (const engine::ClassList* list : {&bind::EngineClasses(), &StartupServiceClasses(), &StartupClasses(),
                                        &ResourcesClasses(), &NetClasses(), &PlatformClasses(), &UiTextClasses(), &UiWidgetsClasses(),
                                        &UiLayoutClasses(), &AnimationClasses(), &MapClasses(), &AudioClasses()})
    engine::ClassLists::Install(*list);
}

}  // namespace redoubt
