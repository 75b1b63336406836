/*
 * Turns stored asset bytes into live engine objects, and holds the tables that tie file
 * extensions, kinds and class names together. DecodeAsset is the entry point for decoding: binary
 * kinds, templates, serialised assets and skeletons go to their own classes' parsers, while the
 * small JSON kinds are parsed here and passed to DecodeJsonKind. Readers below that level report
 * bad input by throwing AuthoredError through Fail, and DecodeAsset turns this into a null result
 * with an error text. References to other assets are resolved by name through the caller's lookup,
 * so decoding one asset can ask for others. The functions share no mutable state of their own.
 */
#include "engine/AssetKinds.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/Material.h"
#include "engine/ObjectTemplate.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"
#include "engine/SpriteAtlas.h"
#include "engine/Utf.h"
#include "engine/anim/SkeletonData.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

struct Extension {
  std::string_view ext;
  AssetKind kind;
};
// Extensions are written in lower case with their dot, because AssetKindForFile lowers the file's
// extension and then compares for equality. An entry with a capital letter would never match.
constexpr Extension kExtensions[] = {
    {".png", AssetKind::Texture},   {".jpg", AssetKind::Texture},         {".jpeg", AssetKind::Texture},
    {".txt", AssetKind::Text},      {".bytes", AssetKind::Text},          {".json", AssetKind::Text},
    {".xml", AssetKind::Text},      {".csv", AssetKind::Text},            {".lua", AssetKind::Text},
    {".sprite", AssetKind::Sprite}, {".spriteatlas", AssetKind::SpriteAtlas}, {".mat", AssetKind::Material},
    {".shader", AssetKind::Shader}, {".asset", AssetKind::Serialized},    {".prefab", AssetKind::Template},
    {".scene", AssetKind::Scene},   {".ttf", AssetKind::Font},            {".otf", AssetKind::Font},
    {".ttc", AssetKind::Font},      {".fontsettings", AssetKind::FontSettings},
    {".skel", AssetKind::Skeleton},
    {".ogg", AssetKind::AudioClip},   {".wav", AssetKind::AudioClip},
};


// Returns the extension with its dot, or an empty view when there is none. A dot before the last
// slash belongs to a directory, so "v1.2/readme" has no extension, and a name that starts with its
// only dot, such as ".png", has none either. Only the last dot counts: "a.b.png" gives ".png".
std::string_view ExtensionOf(std::string_view fileName) {
  auto slash = fileName.find_last_of('/');
  auto dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == 0) return {};
  return fileName.substr(dot);
}

// Values of the small JSON kinds are read with AuthoredValue for its checks and error places.

void OnlyKeys(const AuthoredValue& v, std::initializer_list<std::string_view> allowed) {
  // Fail is called on the offending member rather than on the object, so that the error points at
  // the unknown key itself. A misspelt optional key therefore stops the load instead of silently
  // leaving a default in place.
  for (const std::string& key : v.Keys())
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) v.Member(key)->Fail("unknown key");
}

// The cast covers both a lookup that found nothing and one that returned another class. Fail
// throws, so callers may use the result without a null check.
std::shared_ptr<Texture2D> TextureByName(const AuthoredValue& v, AuthoredContext& context) {
  auto t = std::dynamic_pointer_cast<Texture2D>(context.ResolveAsset(v.AsText(), Texture2D::StaticClass()));
  if (!t) v.Fail("is not a texture");
  return t;
}

// The texture, alpha and name arguments are defaults that the object's own members override. An
// atlas passes its shared pictures here, while a standalone sprite passes null, which makes its
// "texture" member mandatory.
std::shared_ptr<Sprite> ReadSprite(const AuthoredValue& v, AuthoredContext& context, std::shared_ptr<Texture2D> texture,
                                   std::shared_ptr<Texture2D> alpha, std::string name) {
  if (!v.IsObject()) v.Fail("a sprite must be an object");
  OnlyKeys(v, {"name", "texture", "alphaTexture", "rect", "pivot", "border", "pixelsPerUnit"});
  if (auto m = v.Member("name")) name = m->AsText();
  if (auto m = v.Member("texture")) texture = TextureByName(*m, context);
  if (auto m = v.Member("alphaTexture")) alpha = TextureByName(*m, context);
  if (!texture) v.Fail("a sprite needs a \"texture\"");
  // Without a "rect" the sprite covers the whole texture, in pixels.
  Rect rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  if (auto m = v.Member("rect")) authored::Read(*m, rect);
  // The default pivot is half the rect's size, so it has to be computed after "rect" is read. A
  // rect of 64 by 32 gives (32, 16): the pivot is in pixels, not a fraction of the size.
  Vector2 pivot = rect.size() / 2;
  if (auto m = v.Member("pivot")) authored::Read(*m, pivot);
  Vector4 border;
  if (auto m = v.Member("border")) authored::Read(*m, border);
  float ppu = 100;
  if (auto m = v.Member("pixelsPerUnit")) authored::Read(*m, ppu);
  // Touching the edge is allowed, crossing it is not: in a texture 128 wide, x 100 with width 28
  // passes and width 29 fails. This has to run before the texture pointer is moved into
  // Sprite::Create.
  if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
      rect.x + rect.width > static_cast<float>(texture->width()) || rect.y + rect.height > static_cast<float>(texture->height()))
    v.Fail("the rect lies outside its texture");
  auto sprite = Sprite::Create(std::move(texture), rect, pivot, ppu, border);
  sprite->SetAlphaSplitTexture(std::move(alpha));
  sprite->SetName(std::move(name));
  return sprite;
}

// Stricter than the fallback list in ReadFontSettings, which takes any Font: a face must also
// report dynamic(). The result is never null, so the caller dereferences it directly.
std::shared_ptr<Font> FontByName(const AuthoredValue& v, AuthoredContext& context) {
  auto f = std::dynamic_pointer_cast<Font>(context.ResolveAsset(v.AsText(), Font::StaticClass()));
  if (!f || !f->dynamic()) v.Fail("is not a font file");
  return f;
}

// {"faces": {"normal"|"bold"|"italic"|"boldItalic": font}, "fallbacks": [font, ...]} composes face
// files; {"texture", "size", "ascender", "lineHeight", "glyphs": [{"code", "uv", "vert", "advance"}]}
// is a bitmap font (uv and vert in pixels; vert from the pen position on the baseline, y up).
std::shared_ptr<Font> ReadFontSettings(const AuthoredValue& v, AuthoredContext& context, const std::string& name) {
  // The presence of "glyphs" selects the bitmap form; otherwise "faces" is required. The key check
  // accepts the keys of both forms, and "fallbacks" is read after either one.
  OnlyKeys(v, {"faces", "fallbacks", "texture", "size", "ascender", "lineHeight", "glyphs"});
  std::shared_ptr<Font> font;
  if (auto glyphs = v.Member("glyphs")) {
    auto texture = v.Member("texture");
    if (!texture) v.Fail("a bitmap font needs a \"texture\"");
    auto picture = TextureByName(*texture, context);
    int size = 0;
    float ascender = 0, lineHeight = 0;
    if (auto m = v.Member("size")) authored::Read(*m, size);
    if (auto m = v.Member("ascender")) authored::Read(*m, ascender);
    if (auto m = v.Member("lineHeight")) authored::Read(*m, lineHeight);
    // Both values start at zero, so leaving either out fails here just like a zero or negative
    // one. The ascender may be left out and stays 0.
    if (size <= 0 || lineHeight <= 0) v.Fail("a bitmap font needs a positive \"size\" and \"lineHeight\"");
    if (!glyphs->IsArray()) glyphs->Fail("expects a list");
    // The pixel size is taken once, before the picture is moved into the font, and serves both the
    // bounds check and the scaling of every glyph.
    const float w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
    std::vector<BitmapGlyph> table;
    for (size_t i = 0; i < glyphs->size(); ++i) {
      AuthoredValue g = glyphs->At(i);
      if (!g.IsObject()) g.Fail("expects an object");
      OnlyKeys(g, {"code", "uv", "vert", "advance"});
      BitmapGlyph glyph;
      // Starts at -1 so that a glyph without a "code" fails the range check below. The upper limit
      // is the last Unicode code point.
      int code = -1;
      Rect uv;
      if (auto m = g.Member("code")) authored::Read(*m, code);
      if (code < 0 || code > 0x10FFFF) g.Fail("needs a \"code\" (a code point)");
      if (auto m = g.Member("uv")) authored::Read(*m, uv);
      if (auto m = g.Member("vert")) authored::Read(*m, glyph.vert);
      if (auto m = g.Member("advance")) authored::Read(*m, glyph.advance);
      if (uv.x < 0 || uv.y < 0 || uv.width < 0 || uv.height < 0 || uv.x + uv.width > w || uv.y + uv.height > h)
        g.Fail("the uv rect lies outside the texture");
      glyph.code = static_cast<char32_t>(code);
      // The file gives uv in pixels, the glyph stores fractions of the texture: in a picture 128
      // wide, x 32 and width 16 become 0.25 and 0.125. The vert rect and the advance are kept as
      // read.
      glyph.uv = {uv.x / w, uv.y / h, uv.width / w, uv.height / h};
      table.push_back(glyph);
    }
    font = Font::Bitmap(name, std::move(picture), std::move(table), size, ascender, lineHeight);
  } else {
    auto faces = v.Member("faces");
    // The tests run in this order because Member("normal") only makes sense once "faces" exists
    // and is an object. The other three styles are optional and are simply not set when missing.
    if (!faces || !faces->IsObject() || !faces->Member("normal")) v.Fail("a font needs \"faces\" with a \"normal\" face");
    font = std::make_shared<Font>(name);
    OnlyKeys(*faces, {"normal", "bold", "italic", "boldItalic"});
    const std::pair<const char*, FontStyle> styles[] = {{"normal", FontStyle::Normal}, {"bold", FontStyle::Bold},
                                                        {"italic", FontStyle::Italic}, {"boldItalic", FontStyle::BoldAndItalic}};
    for (auto& [key, style] : styles)
      if (auto m = faces->Member(key)) font->SetStyleFace(style, *FontByName(*m, context));
  }
  if (auto list = v.Member("fallbacks")) {
    if (!list->IsArray()) list->Fail("expects a list");
    // Fallbacks are added in list order, and one that cannot be resolved fails the whole font
    // instead of being skipped.
    for (size_t i = 0; i < list->size(); ++i) {
      AuthoredValue item = list->At(i);
      auto fallback = std::dynamic_pointer_cast<Font>(context.ResolveAsset(item.AsText(), Font::StaticClass()));
      if (!fallback) item.Fail("is not a font");
      font->AddFallback(std::move(fallback));
    }
  }
  return font;
}

// Handles the kinds that DecodeAsset leaves to its default case. The value reads through pointers
// to the document and the context, so both must outlive it. Bad content leaves here as an
// AuthoredError, which the caller must catch.
std::shared_ptr<Object> DecodeJsonKind(AssetKind kind, const Json& doc, const std::string& name, const AssetLookup& lookup) {
  AssetLookupContext context(lookup);
  AuthoredValue v(&doc, &context, {});
  if (!v.IsObject()) v.Fail("expects a JSON object");
  switch (kind) {
    case AssetKind::Sprite:
      return ReadSprite(v, context, nullptr, nullptr, name);
    case AssetKind::SpriteAtlas: {
      OnlyKeys(v, {"tag", "texture", "alphaTexture", "sprites"});
      // The tag falls back to the asset's name, but a "tag" member does not rename the asset:
      // SetName below still uses the asset's name.
      std::string tag = name;
      if (auto m = v.Member("tag")) tag = m->AsText();
      std::shared_ptr<Texture2D> texture, alpha;
      if (auto m = v.Member("texture")) texture = TextureByName(*m, context);
      if (auto m = v.Member("alphaTexture")) alpha = TextureByName(*m, context);
      std::vector<std::shared_ptr<Sprite>> sprites;
      if (auto list = v.Member("sprites")) {
        if (!list->IsArray()) list->Fail("expects a list");
        for (size_t i = 0; i < list->size(); ++i) {
          AuthoredValue item = list->At(i);
          // ReadSprite gets an empty default name here, so the name is demanded first; otherwise
          // the atlas would hold sprites without one.
          if (!item.IsObject() || !item.Member("name")) item.Fail("an atlas sprite needs a \"name\"");
          sprites.push_back(ReadSprite(item, context, texture, alpha, {}));
        }
      }
      auto atlas = std::make_shared<SpriteAtlas>(tag, std::move(sprites));
      atlas->SetName(name);
      return atlas;
    }
    case AssetKind::Material: {
      OnlyKeys(v, {"shader", "keywords", "renderQueue", "properties"});
      auto shader = v.Member("shader");
      if (!shader) v.Fail("a material needs a \"shader\"");
      auto material = std::make_shared<Material>(shader->AsText());
      material->SetName(name);
      if (auto m = v.Member("keywords")) {
        std::vector<std::string> keywords;
        authored::Read(*m, keywords);
        for (auto& k : keywords) material->EnableKeyword(k);
      }
      if (auto m = v.Member("renderQueue")) {
        int queue = 0;
        authored::Read(*m, queue);
        material->SetRenderQueue(queue);
      }
      if (auto props = v.Member("properties")) {
        if (!props->IsObject()) props->Fail("expects an object");
        for (const std::string& key : props->Keys()) {
          AuthoredValue p = *props->Member(key);
          // Each property is an object with exactly one member, whose key is the type and whose
          // value is the setting, as in {"float": 0.5}. The count is checked first because front()
          // needs at least one key, and two would leave the type ambiguous.
          if (!p.IsObject() || p.Keys().size() != 1) p.Fail("expects one of {\"float\"|\"color\"|\"vector\"|\"texture\": value}");
          std::string type = p.Keys().front();
          AuthoredValue value = *p.Member(type);
          if (type == "float") material->SetFloat(key, static_cast<float>(value.AsReal()));
          else if (type == "color") material->SetColor(key, value.AsColor());
          else if (type == "vector") {
            Vector4 vec;
            authored::Read(value, vec);
            material->SetVector(key, vec);
          } else if (type == "texture") {
            // An explicit null is accepted and sets the property to no texture, whereas a name
            // that does not resolve to a texture is an error.
            material->SetTexture(key, value.IsNull() ? nullptr : TextureByName(value, context));
          } else {
            p.Fail("unknown property type \"" + type + "\"");
          }
        }
      }
      return material;
    }
    case AssetKind::FontSettings:
      return ReadFontSettings(v, context, name);
    case AssetKind::Shader: {
      OnlyKeys(v, {"name"});
      auto shaderName = v.Member("name");
      // The shader is registered under its "name" member if it has one, otherwise under the
      // asset's name.
      return Shader::Register(shaderName ? shaderName->AsText() : name);
    }
    default:
      return nullptr;
  }
}

}  // namespace

std::string_view ToString(AssetKind kind) {
  switch (kind) {
    case AssetKind::Texture: return "texture";
    case AssetKind::Text: return "text";
    case AssetKind::Sprite: return "sprite";
    case AssetKind::SpriteAtlas: return "spriteatlas";
    case AssetKind::Material: return "material";
    case AssetKind::Shader: return "shader";
    case AssetKind::Serialized: return "serialized";
    case AssetKind::Template: return "template";
    case AssetKind::Scene: return "scene";
    case AssetKind::Font: return "font";
    case AssetKind::FontSettings: return "fontsettings";
    case AssetKind::Skeleton: return "skeleton";
    case AssetKind::AudioClip: return "audioclip";
  }
  return "unknown";
}

// The limits mirror the first and last AssetKind values, so 0 and 14 are rejected. Adding a kind
// means raising the upper limit together with the enum and the switches here.
bool IsValidKind(uint8_t raw) { return raw >= 1 && raw <= 13; }

// Lowering the extension makes "Panel.PREFAB" a template. A name without an extension yields an
// empty string, which equals no table entry, so the result is empty.
std::optional<AssetKind> AssetKindForFile(std::string_view fileName) {
  std::string ext = AsciiLower(ExtensionOf(fileName));
  for (auto& e : kExtensions)
    if (e.ext == ext) return e.kind;
  return std::nullopt;
}

// Drops the directory first and then only the last extension: "ui/panel.v2.prefab" becomes
// "panel.v2".
std::string AssetNameForFile(std::string_view fileName) {
  auto slash = fileName.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  std::string_view ext = ExtensionOf(base);
  return std::string(base.substr(0, base.size() - ext.size()));
}

// Only the serialised kind uses `className`; for the others the kind alone decides. Both font
// kinds give the same class, so the name cannot be mapped back to a kind.
std::string ClassNameForKind(AssetKind kind, std::string_view className) {
  switch (kind) {
    case AssetKind::Texture: return "Texture2D";
    case AssetKind::Text: return "TextAsset";
    case AssetKind::Sprite: return "Sprite";
    case AssetKind::SpriteAtlas: return "SpriteAtlas";
    case AssetKind::Material: return "Material";
    case AssetKind::Shader: return "Shader";
    case AssetKind::Serialized: return std::string(className);
    case AssetKind::Template: return "ObjectTemplate";
    case AssetKind::Scene: return "Scene";
    case AssetKind::Font:
    case AssetKind::FontSettings: return "Font";
    case AssetKind::Skeleton: return "SkeletonData";
    case AssetKind::AudioClip: return "AudioClip";
  }
  return {};
}

// IsA(want) accepts the kind's own class and its bases. The two conversions, picture to Sprite and
// template to GameObject, compare for the exact class instead. Scenes are turned away before the
// Object test, which would otherwise let them through.
bool KindServes(AssetKind kind, std::string_view className, const ClassInfo& want) {
  if (kind == AssetKind::Scene) return false;
  if (&want == &Object::StaticClass()) return true;
  switch (kind) {
    case AssetKind::Texture: return Texture2D::StaticClass().IsA(want) || &want == &Sprite::StaticClass();
    case AssetKind::Text: return TextAsset::StaticClass().IsA(want);
    case AssetKind::Sprite: return Sprite::StaticClass().IsA(want);
    case AssetKind::SpriteAtlas: return SpriteAtlas::StaticClass().IsA(want);
    case AssetKind::Material: return Material::StaticClass().IsA(want);
    case AssetKind::Shader: return Shader::StaticClass().IsA(want);
    case AssetKind::Serialized: {
      // The stored class name is looked up among the authored classes; a name that is not found
      // there serves nothing but a request for plain Object, which was answered above.
      const AuthoredClass* cls = AuthoredClasses::Find(className);
      return cls && cls->info->IsA(want);
    }
    case AssetKind::Template: return ObjectTemplate::StaticClass().IsA(want) || &want == &GameObject::StaticClass();
    case AssetKind::Scene: return false;
    case AssetKind::Font:
    case AssetKind::FontSettings: return Font::StaticClass().IsA(want);
    case AssetKind::Skeleton: return SkeletonData::StaticClass().IsA(want);
    case AssetKind::AudioClip: return AudioClip::StaticClass().IsA(want);
  }
  return false;
}

// `want` matters only for pictures, where it selects a sprite instead of a texture. A template
// comes back as the ObjectTemplate even when GameObject was asked for. `error` may be null, in
// which case only the null result tells of the failure.
std::shared_ptr<Object> DecodeAsset(AssetKind kind, Bytes bytes, const std::string& name, const ClassInfo& want,
                                    const AssetLookup& lookup, std::string* error) {
  auto fail = [&](std::string text) -> std::shared_ptr<Object> {
    if (error) *error = std::move(text);
    return nullptr;
  };
  // A view into `bytes`, not a copy. The cases that move `bytes` away must not use it afterwards,
  // and the cases that parse it must leave `bytes` in place.
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  switch (kind) {
    case AssetKind::Texture: {
      std::string problem;
      auto texture = Texture2D::Decode(bytes, &problem);
      if (!texture) return fail("picture '" + name + "': " + problem);
      texture->SetName(name);
      // Matches the Sprite exception in KindServes, so the two have to change together.
      if (&want == &Sprite::StaticClass()) return Sprite::WholePicture(texture);
      return texture;
    }
    case AssetKind::Text:
      return std::make_shared<TextAsset>(name, std::move(bytes));
    case AssetKind::Font: {
      std::string problem;
      auto font = Font::FromFaceFile(name, std::move(bytes), 0, &problem);
      if (!font) return fail("font '" + name + "': " + problem);
      return font;
    }
    case AssetKind::AudioClip: {
      std::string problem;
      auto clip = AudioClip::Decode(std::move(bytes), name, &problem);
      if (!clip) return fail(problem);
      return clip;
    }
    case AssetKind::Serialized: {
      std::string problem;
      auto asset = SerializedAsset::FromJson(text, name, lookup, &problem);
      if (!asset) return fail(problem);
      return asset;
    }
    case AssetKind::Template: {
      std::string problem;
      auto t = ObjectTemplate::Parse(text, name, lookup, &problem);
      // Templates and scenes share one parser, and the parsed document itself says which it is. A
      // document that parses but is of the other sort is refused here, and the scene case below
      // makes the opposite check.
      if (!t || t->isScene()) return fail(t ? "template '" + name + "' is a scene" : problem);
      return t;
    }
    case AssetKind::Scene: {
      std::string problem;
      auto t = ObjectTemplate::Parse(text, name, lookup, &problem);
      if (!t || !t->isScene()) return fail(t ? "scene '" + name + "' is a template" : problem);
      return t;
    }
    case AssetKind::Skeleton: {
      // Region attachments take their sprites from the atlas asset the document names.
      try {
        // The atlas name is read ahead of the full parse because Parse needs the atlas in hand. A
        // document that names no atlas is parsed with a null one; a named atlas that cannot be
        // found, or an empty `lookup`, is an error.
        std::string atlasName = SkeletonData::AtlasNameOf(text);
        std::shared_ptr<SpriteAtlas> atlas;
        if (!atlasName.empty()) {
          atlas = std::dynamic_pointer_cast<SpriteAtlas>(lookup ? lookup(atlasName, SpriteAtlas::StaticClass()) : nullptr);
          if (!atlas) return fail("skeleton '" + name + "': no sprite atlas '" + atlasName + "'");
        }
        return SkeletonData::Parse(text, atlas, name);
      } catch (const SkeletonFormatError& e) {
        // The parser's own error and AuthoredError are separate types here, so both are caught to
        // keep exceptions from bad documents inside this function.
        return fail(std::string(e.what()) + " ('" + name + "')");
      } catch (const AuthoredError& e) {
        return fail("skeleton '" + name + "': " + e.what());
      }
    }
    default: {
      // The last argument turns exceptions off, so malformed text yields a discarded value, which
      // is tested before use. The document stays alive in this scope while DecodeJsonKind reads
      // through a pointer to it.
      Json doc = Json::parse(text, nullptr, false);
      if (doc.is_discarded()) return fail(std::string(ToString(kind)) + " '" + name + "': not valid JSON");
      try {
        return DecodeJsonKind(kind, doc, name, lookup);
      } catch (const AuthoredError& e) {
        return fail(std::string(ToString(kind)) + " '" + name + "': " + e.what());
      }
    }
  }
}

}  // namespace engine
