// `redoubt pack-scripts SRC_DIR OUT_DIR`: plain Lua into the host's script files.
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "resources/ScriptPacking.h"
#include "app/Settings.h"

namespace app {
namespace {

// An empty string means that the option was not given; Pack tests `resources` and `macro` that way
// to decide on the extra steps.
struct PackOptions {
  std::string source, output, resources, macro, settings;
};

int Pack(const PackOptions& o) {
  // Comes before any packing because the settings file carries the keys.
  LoadSettings(o.settings);
  auto scripts = redoubt::PackScripts(o.source, o.output);
  std::printf("packed %zu scripts into %s\n", scripts.size(), o.output.c_str());
  // The same sources are packed a second time into the other folder. The number printed is that of
  // the first pass, which read the same source folder.
  if (!o.resources.empty()) {
    redoubt::PackScripts(o.source, o.resources);
    std::printf("packed %zu built-in script assets into %s\n", scripts.size(), o.resources.c_str());
  }
  if (!o.macro.empty()) {
    // The macro script goes next to the ordinary ones under a fixed name: with the output folder
    // `out` it becomes out/macro.bytes.
    redoubt::PackMacro(o.macro, std::filesystem::path(o.output) / "macro.bytes");
    std::printf("packed the macro script %s\n", o.macro.c_str());
  }
  return 0;
}

void AddPackScriptsCommand(CLI::App& app, Action& run) {
  auto o = std::make_shared<PackOptions>();
  CLI::App* cmd = app.add_subcommand("pack-scripts", "Turn a folder of plain Lua into the host's script files");
  cmd->add_option("source", o->source, "Folder of .lua files (ui/login.lua is the script ui/login)")->required();
  cmd->add_option("output", o->output, "Folder for the <hex>.bytes script files")->required();
  cmd->add_option("--resources", o->resources, "Also write them as built-in script assets into this Resources folder");
  cmd->add_option("--macro", o->macro, "A macro script to pack with the macro key, as OUT_DIR/macro.bytes");
  cmd->add_option("--settings", o->settings, "Settings file with the keys (default: the development settings)");
  // Parsing only chooses the action; no script is read or written until the caller invokes `run`.
  cmd->callback([&run, o] { run = [o] { return Pack(*o); }; });
}

}  // namespace

REDOUBT_COMMAND(30, AddPackScriptsCommand);

}  // namespace app
