// `redoubt skeleton SOURCE --atlas FILE --out FILE [--root DIR] [--atlas-name NAME]`: a skeleton asset
// built from its source document and sprite atlas (resources/SkeletonBuilder.h).
#include <cstdio>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "resources/SkeletonBuilder.h"

namespace app {
namespace {

struct SkeletonOptions {
  std::string source, atlas, root, atlasName, output;
};

int Skeleton(const SkeletonOptions& o) {
  std::string error;
  // The four values are matched to the input's fields by position, and all are strings, so a
  // changed order would still compile and mix up the paths.
  if (!redoubt::WriteSkeleton({o.source, o.atlas, o.root, o.atlasName}, o.output, &error)) {
    std::fprintf(stderr, "redoubt skeleton: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s\n", o.output.c_str());
  return 0;
}

void AddSkeletonCommand(CLI::App& app, Action& run) {
  auto o = std::make_shared<SkeletonOptions>();
  CLI::App* cmd = app.add_subcommand("skeleton", "Build a skeleton asset (.skel) from its source document and sprite atlas");
  // ExistingFile makes a missing source a usage error, exit code 2 from main, before any building
  // starts; a failed build gives 1.
  cmd->add_option("source", o->source, "The source skeleton document (JSON, docs/skeleton-format.md)")->required()->check(CLI::ExistingFile);
  cmd->add_option("--atlas", o->atlas, "The .spriteatlas its regions come from")->required()->check(CLI::ExistingFile);
  cmd->add_option("--out", o->output, "The .skel file to write")->required();
  // No default is filled in here: when --root or --atlas-name is left out, WriteSkeleton gets an
  // empty string.
  cmd->add_option("--root", o->root, "The folder asset names are relative to (default: the atlas's folder)");
  cmd->add_option("--atlas-name", o->atlasName, "The atlas's asset name in the built skeleton (default: its path below the root)");
  // Parsing only stores the action; main calls it later, and the copied shared_ptr keeps the
  // options alive until then.
  cmd->callback([&run, o] { run = [o] { return Skeleton(*o); }; });
}

}  // namespace

REDOUBT_COMMAND(22, AddSkeletonCommand);

}  // namespace app
