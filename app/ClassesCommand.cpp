// `redoubt classes`: lists every declared class with its base and members.
#include <cstdio>
#include <string>

#include "app/Commands.h"
#include "engine/ClassDecl.h"
#include "startup/BootScene.h"

namespace app {

namespace {
void AddClassesCommand(CLI::App& app, Action& run) {
  CLI::App* cmd = app.add_subcommand("classes", "List the declared classes and their members");
  cmd->callback([&run] {
    run = [] {
      redoubt::InstallGame();
      for (const engine::ClassInfo* info : engine::ClassRegistry::All()) {
        std::printf("%.*s", static_cast<int>(info->name.size()), info->name.data());
        if (info->base) std::printf(" : %.*s", static_cast<int>(info->base->name.size()), info->base->name.data());
        std::printf("\n");
        for (auto& m : engine::ClassDescriber::Describe(*info)) std::printf("  %-18s %s\n", m.kind.c_str(), m.name.c_str());
      }
      return 0;
    };
  });
}

}  // namespace

REDOUBT_COMMAND(90, AddClassesCommand);

}  // namespace app
