// Builds a skeleton asset (the `.skel` the runtime loads, docs/skeleton-format.md) from a source
// skeleton document and the sprite atlas its regions come from. The runtime forgives what an author
// should hear about; the build does not: a region whose sprite the atlas lacks, a key the format does
// not know (a misspelt "rotaton"), an atlas that does not read, and every fault the runtime's reader
// finds stop it with an error that names the file and the place. The built asset names the atlas by
// its asset name and gives every region its sprite and size, in a canonical form, so the same
// sources always give the same bytes. `redoubt skeleton` is the command.
#pragma once

#include <filesystem>
#include <string>

namespace redoubt {

struct SkeletonSources {
  std::filesystem::path skeleton;  // the source document
  std::filesystem::path atlas;     // the .spriteatlas of its regions
  std::filesystem::path root;      // asset names are paths below it without extension (default: the atlas's folder)
  std::string atlasName;           // the atlas's asset name (default: its path below `root`)
};

// The asset's text; empty with `error` set ("<file>: <place>: <fault>").
std::string BuildSkeleton(const SkeletonSources& sources, std::string* error);

// Builds and writes the asset to `out` (folders made as needed); false with `error` set, nothing written.
bool WriteSkeleton(const SkeletonSources& sources, const std::filesystem::path& out, std::string* error);

}  // namespace redoubt
