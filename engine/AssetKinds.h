// The kinds of asset that bundles and the Resources folder hold, how files map to them, and how each
// kind is decoded from its stored bytes. Decoding is safe on the loading workers.
//
//   kind         file names                         stored bytes
//   texture      .png .jpg .jpeg                    the picture file
//   text         .txt .bytes .json .xml .csv .lua   the file
//   sprite       .sprite                            JSON (docs/bundle-format.md)
//   spriteatlas  .spriteatlas                       JSON
//   material     .mat                               JSON
//   shader       .shader                            JSON
//   serialized   .asset                             JSON {"class": ..., "values": ...}
//   template     .prefab                            JSON object template (docs/templates.md)
//   scene        .scene                             JSON scene (several roots)
//   font         .ttf .otf .ttc                     the font file (a collection: its first face)
//   fontsettings .fontsettings                      JSON: a font of several face files, or a bitmap font
//   skeleton     .skel                              JSON skeleton (docs/skeleton-format.md)
//   audioclip    .ogg .wav                          the sound file (Ogg Vorbis or WAV)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/AuthoredValues.h"
#include "engine/Bytes.h"

namespace engine {

enum class AssetKind : uint8_t {
  Texture = 1,
  Text = 2,
  Sprite = 3,
  SpriteAtlas = 4,
  Material = 5,
  Shader = 6,
  Serialized = 7,
  Template = 8,
  Scene = 9,
  Font = 10,
  FontSettings = 11,
  Skeleton = 12,
  AudioClip = 13,
};

std::string_view ToString(AssetKind kind);
bool IsValidKind(uint8_t raw);
// The kind of a file by its extension (case-insensitive), or none.
std::optional<AssetKind> AssetKindForFile(std::string_view fileName);
// The asset name of a file: its name without the extension ("panel.prefab" → "panel").
std::string AssetNameForFile(std::string_view fileName);
// The class an asset of this kind loads as; `className` is the stored class of serialised assets.
std::string ClassNameForKind(AssetKind kind, std::string_view className);
// Whether an asset of this kind can be loaded as `want` (a picture also loads as a whole-picture
// sprite, a template also as GameObject; scenes are not assets).
bool KindServes(AssetKind kind, std::string_view className, const ClassInfo& want);
// Decodes stored bytes (taken, so that a text asset keeps them without a copy); null with `error`
// set when they are damaged or do not fit the kind.
std::shared_ptr<Object> DecodeAsset(AssetKind kind, Bytes bytes, const std::string& name, const ClassInfo& want,
                                    const AssetLookup& lookup, std::string* error);

}  // namespace engine
