// `redoubt classes`: every folder's class list, each class with its base and members, then the
// value types with their fields.
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "engine/ClassList.h"
#include "engine/ValueTypes.h"
#include "startup/BootScene.h"

namespace app {

namespace {
// A string_view need not end in a zero byte, so the length goes in as the precision and printf
// stops there.
void Print(std::string_view s) { std::printf("%.*s", static_cast<int>(s.size()), s.data()); }

void AddClassesCommand(CLI::App& app, Action& run) {
  CLI::App* cmd = app.add_subcommand("classes", "List every declared class, folder by folder, with its members");
  cmd->callback([&run] {
    run = [] {
      // The lists have to be installed first, since the loop below walks ClassLists::Installed().
      redoubt::InstallGame();
      for (const engine::ClassList* list : engine::ClassLists::Installed()) {
        std::printf("# ");
        Print(list->folder);
        std::printf("\n");
        for (const engine::ClassList::Entry& e : list->classes) {
          Print(e.info->name);
          // Only the direct base is named; a class without one has a null `base` and prints its
          // name alone.
          if (e.info->base) {
            std::printf(" : ");
            Print(e.info->base->name);
          }
          if (!e.info->scriptVisible) std::printf("  (host only)");
          std::printf("\n");
          // The kind is padded to 26 columns so that member names line up; the fields of value
          // types below use the same width.
          for (auto& m : engine::ClassDescriber::Describe(*e.info)) std::printf("  %-26s %s\n", m.kind.c_str(), m.name.c_str());
        }
        for (const engine::EnumInfo& en : list->enums) {
          std::printf("enum ");
          Print(en.name);
          std::printf("\n");
        }
      }
      std::printf("# values\n");
      // The lambda is a template called once per value type, because kName and kFields are static
      // members of ValueType<V> and need the type itself, not an object.
      engine::AllValueTypes::ForEach([]<class V>() {
        std::printf("value ");
        Print(engine::ValueType<V>::kName);
        std::printf("\n");
        for (const auto& f : engine::ValueType<V>::kFields) std::printf("  %-26s %.*s\n", "field", static_cast<int>(f.name.size()), f.name.data());
      });
      return 0;
    };
  });
}

}  // namespace

REDOUBT_COMMAND(90, AddClassesCommand);

}  // namespace app
