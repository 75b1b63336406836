// `redoubt manifest --bundles DIR [--scripts DIR] --version V --key PEM --out DIR ...`: the signed
// build manifest of a folder of bundles and script files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "resources/ContentTools.h"
#include "resources/ManifestSignature.h"
#include "startup/HostSetup.h"

namespace app {
namespace {

// The parser writes the version and the name lists straight into `sources`; the folders and the
// key go through plain strings and are copied in by Manifest.
struct ManifestOptions {
  redoubt::ManifestSources sources;
  std::string bundles, scripts, key, output;
  bool printPublicKey = false;
};

// Takes the options by non-const reference because it completes `sources` with the key text and
// the folders. Every failure reported here gives exit code 1.
int Manifest(ManifestOptions& o) {
  redoubt::InstallHost();
  // Opened in binary mode so that the key text reaches the signer byte for byte.
  std::ifstream keyFile(o.key, std::ios::binary);
  if (!keyFile) {
    std::fprintf(stderr, "redoubt manifest: cannot read the signing key %s\n", o.key.c_str());
    return 1;
  }
  o.sources.privateKeyPem.assign(std::istreambuf_iterator<char>(keyFile), std::istreambuf_iterator<char>());
  // Handled before the check for the other options, so that --print-public-key works with nothing
  // but --key.
  if (o.printPublicKey) {
    // PublicKeyOf reports a bad key by throwing, whereas BuildManifest below returns an empty path
    // and fills `error`; both end up as one line on stderr.
    try {
      std::printf("%s\n", redoubt::ManifestSignature::PublicKeyOf(o.sources.privateKeyPem).c_str());
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "redoubt manifest: %s\n", e.what());
      return 1;
    }
  }
  // Checked here and not with required() in the parser, which would also demand these options when
  // only the public key is wanted.
  if (o.bundles.empty() || o.output.empty() || o.sources.version.empty()) {
    std::fprintf(stderr, "redoubt manifest: --bundles, --version and --out are required\n");
    return 1;
  }
  o.sources.bundleFolder = o.bundles;
  // Stays empty when --scripts is not given; unlike the bundle folder, it is optional.
  o.sources.scriptFolder = o.scripts;
  std::string error;
  const auto written = redoubt::BuildManifest(o.sources, o.output, &error);
  if (written.empty()) {
    std::fprintf(stderr, "redoubt manifest: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s\n", written.generic_string().c_str());
  return 0;
}

void AddManifestCommand(CLI::App& app, Action& run) {
  auto o = std::make_shared<ManifestOptions>();
  CLI::App* cmd = app.add_subcommand("manifest", "Build the signed manifest bundle of a folder of bundles and scripts");
  // The check applies only when the option is given, so leaving it out passes the parser and is
  // caught in Manifest.
  cmd->add_option("--bundles", o->bundles, "Folder of <hex>.ab bundles (searched below)")->check(CLI::ExistingDirectory);
  cmd->add_option("--scripts", o->scripts, "Folder of <hex>.bytes script files (searched below)")
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--version", o->sources.version, "Content version, major.minor.build");
  cmd->add_option("--remote", o->sources.remotes, "A bundle fetched on demand (logical name; repeatable)");
  cmd->add_option("--mediator", o->sources.allMediators, "A mediator script name (repeatable)");
  cmd->add_option("--lua-config", o->sources.allLuaConfig, "A configuration-table script name (repeatable)");
  cmd->add_option("--spine", o->sources.allSpines, "A skeletal-animation asset name (repeatable)");
  // The one option both uses need, so the parser itself can insist on it.
  cmd->add_option("--key", o->key, "Ed25519 private key (PEM) to sign with")->required();
  cmd->add_option("--out", o->output, "Folder to write 617070636f6e666967.ab into");
  cmd->add_flag("--print-public-key", o->printPublicKey, "Only print the key's public half for the settings file");
  // The shared pointer keeps the options alive until the action runs, and the action may change
  // them because the pointer is to a non-const object.
  cmd->callback([&run, o] { run = [o] { return Manifest(*o); }; });
}

}  // namespace

// 21 places it after `bundle`, which registers with 20, in the help listing.
REDOUBT_COMMAND(21, AddManifestCommand);

}  // namespace app
