/*
 * Turns characters into places in one atlas texture. FaceFor picks the face slot for a character,
 * walking the fallback chain when needed, and GlyphOf renders a glyph on its first use and packs
 * it. Slots index faces_, which is only appended to, so a slot number keeps its entry when the
 * character caches are dropped. GetCharacterInfo only reads what these two have cached, so for a
 * dynamic font a request must come first. A bitmap font answers from its fixed table instead.
 */
#include "engine/text/Font.h"

#include <algorithm>

#include "engine/Utf.h"

namespace engine {

namespace {
uint64_t CharKey(char32_t cp, FontStyle style) { return (uint64_t{cp} << 2) | static_cast<uint64_t>(style); }
// Slot from bit 48, size in bits 32 to 47, glyph id below; keys are distinct as long as sizes stay
// under 65536.
uint64_t GlyphKey(int slot, uint32_t glyph, int size) {
  return (static_cast<uint64_t>(slot) << 48) | (static_cast<uint64_t>(size & 0xFFFF) << 32) | glyph;
}
}  // namespace

Font::~Font() = default;

// The face is filed under the style its own flags report, so a lone bold file leaves Normal empty
// and Resolve has to cope with that.
std::shared_ptr<Font> Font::FromFaceFile(std::string name, Bytes bytes, int index, std::string* error) {
  auto face = FontFace::Open(std::make_shared<const Bytes>(std::move(bytes)), index, error);
  if (!face) return nullptr;
  auto font = std::make_shared<Font>(std::move(name));
  const auto style = MakeStyle(face->isBold(), face->isItalic());
  font->styleFaces_[static_cast<size_t>(style)] = std::move(face);
  return font;
}

std::shared_ptr<Font> Font::Bitmap(std::string name, std::shared_ptr<Texture2D> texture, std::vector<BitmapGlyph> glyphs,
                                   int size, float ascender, float lineHeight) {
  auto font = std::make_shared<Font>(std::move(name));
  font->bitmap_ = std::make_unique<BitmapTable>();
  font->bitmap_->texture = std::move(texture);
  for (auto& g : glyphs) font->bitmap_->glyphs[g.code] = g;
  font->bitmap_->size = size;
  font->bitmap_->ascender = ascender;
  font->bitmap_->lineHeight = lineHeight;
  return font;
}

// Takes the first face `from` has in the order normal, bold, italic, both, whatever style that
// face itself reports.
void Font::SetStyleFace(FontStyle style, const Font& from) {
  for (auto& face : from.styleFaces_)
    if (face) {
      styleFaces_[static_cast<size_t>(style)] = face;
      break;
    }
  ForgetFaces();
}

void Font::AddFallback(std::shared_ptr<Font> font) {
  if (!font || font.get() == this) return;
  fallbacks_.push_back(std::move(font));
  ForgetFaces();
}

const std::string& Font::familyName() const {
  static const std::string none;
  for (auto& face : styleFaces_)
    if (face) return face->familyName();
  return none;
}

// Tries an exact face, then for bold italic a half-matching one with the other half synthesised,
// then the normal face. With only normal and bold faces, bold italic is the bold face slanted.
Font::FaceUse Font::Resolve(FontStyle style) const {
  auto own = [&](FontStyle s) { return styleFaces_[static_cast<size_t>(s)].get(); };
  if (FontFace* f = own(style)) return {f, false, false, 0};
  const bool bold = IsBold(style), italic = IsItalic(style);
  if (bold && italic) {
    if (FontFace* f = own(FontStyle::Bold)) return {f, false, true, 0};
    if (FontFace* f = own(FontStyle::Italic)) return {f, true, false, 0};
  }
  if (FontFace* f = own(FontStyle::Normal)) return {f, bold, italic, 0};
  // The face's own flags decide here: with only a bold face, italic gives that face slanted and
  // normal gives it as it is.
  for (auto& f : styleFaces_)  // a font of a single styled face
    if (f) return {f.get(), bold && !f->isBold(), italic && !f->isItalic(), 0};
  return {};
}

// The synthetic flags are part of the match because GlyphKey knows only the slot; plain and
// thickened glyphs of one face would otherwise share an entry.
int Font::SlotOf(const FaceUse& use) {
  for (size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i].face == use.face && faces_[i].syntheticBold == use.syntheticBold && faces_[i].syntheticItalic == use.syntheticItalic)
      return static_cast<int>(i);
  faces_.push_back(use);
  return static_cast<int>(faces_.size() - 1);
}

void Font::ForgetFaces() {
  faceOfChar_.clear();
  recentFaces_.fill({});
}

bool Font::FindFace(const Font& font, char32_t cp, FontStyle style, int depth, std::vector<const Font*>& seen, FaceUse& found) {
  if (std::find(seen.begin(), seen.end(), &font) != seen.end()) return false;
  // Marked before descending, so fonts that fall back on each other end the walk.
  seen.push_back(&font);
  FaceUse use = font.Resolve(style);
  if (use.face && use.face->GlyphIndex(cp) != 0) {
    use.fallbackDepth = depth;
    found = use;
    return true;
  }
  for (auto& next : font.fallbacks_)
    if (next && FindFace(*next, cp, style, depth + 1, seen, found)) return true;
  return false;
}

int Font::FaceFor(char32_t cp, FontStyle style) {
  const uint64_t key = CharKey(cp, style);
  // The mask needs a power of two. With the style in the low bits, characters 256 apart in one
  // style share an entry; the full key is compared, so a clash only costs a map lookup.
  RecentFace& recent = recentFaces_[key & (kRecentFaces - 1)];
  if (recent.key == key) return recent.slot;
  int slot = -1;
  if (auto it = faceOfChar_.find(key); it != faceOfChar_.end()) {
    slot = it->second;
  } else {
    if (!bitmap_) {
      // Depth first through the fallback chain; a font met twice is asked once.
      seen_.clear();
      FaceUse use;
      if (FindFace(*this, cp, style, 0, seen_, use)) {
        slot = SlotOf(use);
      } else if (FaceUse own = Resolve(style); own.face) {
        slot = SlotOf(own);  // nobody has it: this font's own face draws nothing for it
      }
    }
    // A result of -1 is kept too, so a failed search is not repeated.
    faceOfChar_.emplace(key, slot);
  }
  recent = {key, slot};
  return slot;
}

// The returned pointer stays good while other glyphs are added, as map nodes do not move, but not
// past the clearing below.
const Font::Glyph* Font::GlyphOf(int faceSlot, uint32_t glyph, int size) {
  if (faceSlot < 0 || static_cast<size_t>(faceSlot) >= faces_.size() || size <= 0) return nullptr;
  const uint64_t key = GlyphKey(faceSlot, glyph, size);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  const FaceUse& use = faces_[static_cast<size_t>(faceSlot)];
  GlyphBitmap bitmap;
  if (!use.face->Render(glyph, size, use.syntheticBold, use.syntheticItalic, bitmap)) return nullptr;
  Glyph g{{}, bitmap.left, bitmap.top, bitmap.advance};
  // A glyph without pixels, such as a space, is cached for its advance and takes no atlas room.
  if (bitmap.width > 0 && bitmap.height > 0) {
    const uint32_t before = atlas_.generation();
    auto slot = atlas_.Add(bitmap.width, bitmap.height, bitmap.coverage, bitmap.pitch);
    if (!slot) {  // full at the largest size: start over with only what is asked from now on
      atlas_.Clear();
      // The cached glyphs point into the emptied atlas, so the two are cleared together.
      glyphs_.clear();
      slot = atlas_.Add(bitmap.width, bitmap.height, bitmap.coverage, bitmap.pitch);
      if (!slot) return nullptr;
    }
    g.slot = *slot;
    if (atlas_.generation() != before) {
      // Stored before the listeners run, so one that asks for this glyph finds it.
      auto& placed = glyphs_.emplace(key, g).first->second;
      NotifyRebuilt();
      return &placed;
    }
  }
  return &glyphs_.emplace(key, g).first->second;
}

const BitmapGlyph* Font::BitmapGlyphOf(char32_t code) const {
  if (!bitmap_) return nullptr;
  auto it = bitmap_->glyphs.find(code);
  return it == bitmap_->glyphs.end() ? nullptr : &it->second;
}

bool Font::HasCharacter(int code) const {
  if (code < 0) return false;
  const auto cp = static_cast<char32_t>(code);
  if (bitmap_) return BitmapGlyphOf(cp) != nullptr;
  if (FontFace* f = Resolve(FontStyle::Normal).face; f && f->GlyphIndex(cp) != 0) return true;
  return std::any_of(fallbacks_.begin(), fallbacks_.end(), [&](auto& f) { return f && f->HasCharacter(code); });
}

FaceMetrics Font::Metrics(int size) const {
  if (bitmap_) {
    const float s = BitmapScale(size);
    // The descender is what the line height leaves below the ascender: 20 and 26 at scale 1 give
    // -6, and the zero gap makes lineHeight() return 26 again.
    return {bitmap_->ascender * s, (bitmap_->ascender - bitmap_->lineHeight) * s, 0};
  }
  if (FontFace* f = Resolve(FontStyle::Normal).face) return f->Metrics(size);
  return {};
}

void Font::RequestCharactersInTexture(std::string_view characters, int size, FontStyle style) {
  if (bitmap_) return;
  for (size_t pos = 0; pos < characters.size();) {
    const char32_t cp = DecodeUtf8(characters, pos);
    const int slot = FaceFor(cp, style);
    if (slot < 0) continue;
    if (const uint32_t glyph = faces_[static_cast<size_t>(slot)].face->GlyphIndex(cp)) GlyphOf(slot, glyph, size);
  }
}

bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
  info = {};
  info.index = ch;
  info.size = size;
  info.style = style;
  if (const BitmapGlyph* b = BitmapGlyphOf(ch)) {
    const float s = BitmapScale(size);
    info.advance = b->advance * s;
    info.minX = static_cast<int>(b->vert.x * s);
    info.maxX = static_cast<int>((b->vert.x + b->vert.width) * s);
    info.minY = static_cast<int>(b->vert.y * s);
    info.maxY = static_cast<int>((b->vert.y + b->vert.height) * s);
    info.uv = b->uv;
    return true;
  }
  auto it = faceOfChar_.find(CharKey(ch, style));
  if (it == faceOfChar_.end() || it->second < 0) return false;
  const FaceUse& use = faces_[static_cast<size_t>(it->second)];
  const uint32_t glyph = use.face->GlyphIndex(ch);
  if (glyph == 0) return false;
  auto g = glyphs_.find(GlyphKey(it->second, glyph, size));
  if (g == glyphs_.end()) return false;
  info.advance = g->second.advance;
  info.minX = g->second.left;
  // Left 1, top 9 and a 7 by 12 slot give x from 1 to 8 and y from -3 to 9.
  info.maxX = g->second.left + g->second.slot.width;
  info.maxY = g->second.top;
  info.minY = g->second.top - g->second.slot.height;
  info.uv = atlas_.UV(g->second.slot);
  return true;
}

int Font::AddRebuildListener(std::function<void(Font&)> listener) {
  listeners_.emplace_back(nextToken_, std::move(listener));
  return nextToken_++;
}

void Font::RemoveRebuildListener(int token) {
  std::erase_if(listeners_, [&](auto& l) { return l.first == token; });
}

// A listener that another one removes during the round is still called.
void Font::NotifyRebuilt() {
  auto copy = listeners_;  // a listener may remove itself
  for (auto& [token, listener] : copy) listener(*this);
}

}  // namespace engine
