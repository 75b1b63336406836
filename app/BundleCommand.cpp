// `redoubt bundle NAME FILES... --out DIR [--depend BUNDLE]...`: one asset bundle from source files.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "resources/ContentTools.h"
#include "startup/HostClasses.h"

namespace app {
namespace {

struct BundleOptions {
  std::string name;
  std::vector<std::string> files;
  std::vector<std::string> depends;
  std::string output;
};

// Gives the process exit code: 1 when BuildBundle hands back an empty path, with its reason on
// stderr, otherwise 0.
int Bundle(const BundleOptions& o) {
  redoubt::InstallClassLists();  // templates and serialised assets are checked against every declared class
  redoubt::BundleSources sources{o.name, {o.files.begin(), o.files.end()}, o.depends};
  std::string error;
  const auto written = redoubt::BuildBundle(sources, o.output, &error);
  if (written.empty()) {
    std::fprintf(stderr, "redoubt bundle: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s (%zu assets)\n", written.generic_string().c_str(), o.files.size());
  return 0;
}

void AddBundleCommand(CLI::App& app, Action& run) {
  auto o = std::make_shared<BundleOptions>();
  CLI::App* cmd = app.add_subcommand("bundle", "Build an asset bundle from pictures, texts, templates and assets");
  cmd->add_option("name", o->name, "Logical bundle name (ui/login.ab is written as 6c6f67696e.ab)")->required();
  // CLI11 checks each path while parsing, so a missing file ends the command with a usage message
  // before any class list is installed.
  cmd->add_option("files", o->files, "Source files; the extension gives the kind, the name without it the asset name")
      ->required()
      ->check(CLI::ExistingFile);
  cmd->add_option("--out", o->output, "Folder to write the bundle into")->required();
  cmd->add_option("--depend", o->depends, "A bundle this one needs (logical name; repeatable)");
  // The callback only stores the action; the build starts when the caller invokes `run`. `o` is
  // captured by value to share ownership, because the parser writes into these options after this
  // function has returned.
  cmd->callback([&run, o] { run = [o] { return Bundle(*o); }; });
}

}  // namespace

// The registrar is a static object, so including this file in the build is enough to add the
// command.
REDOUBT_COMMAND(20, AddBundleCommand);

}  // namespace app
