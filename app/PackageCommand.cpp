// `redoubt package SRC OUT`: a whole package from a content source folder, and with --update a
// hot-update folder for a newer content version against it.
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/Settings.h"
#include "resources/ContentTools.h"
#include "resources/FileUtils.h"
#include "resources/PackageBuilder.h"
#include "startup/HostClasses.h"

namespace app {
namespace {

struct PackageCommandOptions {
  std::string source, output, settings, key, ver, update, updateOut;
};

// Builds the full package first and then, when asked, the update. Both calls use the same
// `options`, so they share source, settings and signing key.
int Package(const PackageCommandOptions& o) {
  LoadSettings(o.settings);
  // Needed before the build, because the content's documents are checked against the declared
  // classes.
  redoubt::InstallClassLists();
  redoubt::PackageOptions options;
  options.source = o.source;
  options.output = o.output;
  // Must name the same file that LoadSettings has just read, so that the package ships the
  // settings it was built with; an empty option means the development settings in both places.
  options.settingsFile = o.settings.empty() ? DevSettingsPath() : o.settings;
  // REDOUBT_SOURCE_DIR is a string literal joined to the next one at compile time, so the default
  // key is looked up in the source tree this program was built from, whatever the working
  // directory.
  options.privateKeyPem = redoubt::ReadWholeFile(o.key.empty() ? REDOUBT_SOURCE_DIR "/config/manifest-signing-key.DEVELOPMENT-ONLY.pem" : o.key);
  // Without --ver the field keeps its default, and the content's own "ver" object is used.
  if (!o.ver.empty()) options.verTxt = redoubt::ReadWholeFile(o.ver);

  redoubt::BuildReport package = redoubt::BuildPackage(options);
  std::printf("package %s: version %s, %zu bundles and scripts\n", o.output.c_str(), package.version.c_str(),
              package.files.size());
  // Testing `update` alone is enough, since the parser accepts --update and --update-out only
  // together.
  if (!o.update.empty()) {
    // The braces hold the folder with the changes first and the folder to write second; swapping
    // them would still compile, as both are strings.
    redoubt::BuildReport update = redoubt::BuildUpdate(options, {o.update, o.updateOut});
    std::printf("update %s: version %s, %zu changed files\n", o.updateOut.c_str(), update.version.c_str(),
                update.files.size());
  }
  return 0;
}

void AddPackageCommand(CLI::App& app, Action& run) {
  auto o = std::make_shared<PackageCommandOptions>();
  CLI::App* cmd = app.add_subcommand("package", "Build a package (and a hot update) from a content source folder");
  cmd->add_option("source", o->source, "Content source folder (docs/content.md)")->required()->check(CLI::ExistingDirectory);
  cmd->add_option("output", o->output, "Package folder to write (replaced)")->required();
  cmd->add_option("--settings", o->settings, "Settings to ship in the package (default: the development settings)");
  cmd->add_option("--key", o->key, "Manifest signing key, PEM (default: the development key)");
  cmd->add_option("--ver", o->ver, "A ver.txt to ship instead of the content's \"ver\" object");
  auto* update = cmd->add_option("--update", o->update, "Content folder with what changed in the newer version")
                     ->check(CLI::ExistingDirectory);
  cmd->add_option("--update-out", o->updateOut, "Hot-update folder to write (replaced)")->needs(update);
  // The two options need each other, so giving just one is a usage error. This half has to wait
  // until --update-out exists, because get_option looks it up by name.
  update->needs(cmd->get_option("--update-out"));
  cmd->callback([&run, o] { run = [o] { return Package(*o); }; });
}

}  // namespace

REDOUBT_COMMAND(25, AddPackageCommand);

}  // namespace app
