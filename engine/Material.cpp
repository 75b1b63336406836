/*
 * Keeps shaders and property names in process-wide tables, each behind its own mutex, and
 * implements how materials read and copy their typed values. A material stores its shader's name
 * rather than a pointer, and its properties are keyed by name, so numeric ids are turned back into
 * names before a lookup. Reads fall back to a default instead of failing, and a texture's offset
 * and scale share one vector entry.
 */
#include "engine/Material.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct ShaderRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
};
ShaderRegistry& Shaders() {
  static ShaderRegistry registry;
  return registry;
}
}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  ShaderRegistry& r = Shaders();
  std::lock_guard lock(r.mutex);
  auto it = r.shaders.find(name);
  return it == r.shaders.end() ? nullptr : it->second;
}

std::shared_ptr<Shader> Shader::Register(std::string_view name) {
  ShaderRegistry& r = Shaders();
  std::lock_guard lock(r.mutex);
  // Indexing inserts a null pointer for a new name, which the next line fills; a known name keeps
  // its shader, so all callers share one object.
  auto& slot = r.shaders[std::string(name)];
  if (!slot) slot = std::make_shared<Shader>(std::string(name));
  return slot;
}

namespace {
struct PropertyIds {
  std::mutex mutex;
  std::map<std::string, int, std::less<>> ids;
  // Index 0 is occupied from the start, so the first real property gets 1 and an id is its index
  // in this list.
  std::vector<std::string> names{""};
  uint64_t lookups = 0;
};
PropertyIds& Ids() {
  static PropertyIds ids;
  return ids;
}
std::atomic<int> globalLod{std::numeric_limits<int>::max()};
}  // namespace

int Shader::PropertyToID(std::string_view name) {
  PropertyIds& p = Ids();
  std::lock_guard lock(p.mutex);
  ++p.lookups;
  if (auto it = p.ids.find(name); it != p.ids.end()) return it->second;
  int id = static_cast<int>(p.names.size());
  p.names.emplace_back(name);
  p.ids.emplace(std::string(name), id);
  return id;
}

std::string Shader::PropertyName(int id) {
  PropertyIds& p = Ids();
  std::lock_guard lock(p.mutex);
  return id > 0 && static_cast<size_t>(id) < p.names.size() ? p.names[static_cast<size_t>(id)] : std::string();
}

uint64_t Shader::propertyLookups() {
  PropertyIds& p = Ids();
  std::lock_guard lock(p.mutex);
  return p.lookups;
}

int Shader::globalMaximumLOD() { return globalLod.load(); }
void Shader::SetGlobalMaximumLOD(int lod) { globalLod.store(lod); }

// The base is built first and copies the string, so the member can then take it by move.
Material::Material(std::string shaderName) : Object(shaderName), shaderName_(std::move(shaderName)) {}

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(shaderName_);
  // The constructor named the copy after its shader, so the name is carried over separately.
  // Texture values are shared pointers: both materials refer to the same textures.
  copy->SetName(name());
  copy->keywords_ = keywords_;
  copy->properties_ = properties_;
  copy->renderQueue_ = renderQueue_;
  return copy;
}

float Material::GetFloat(const std::string& name) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return 0;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : 0;
}

Color Material::GetColor(const std::string& name) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return Color::clear();
  if (auto* c = std::get_if<Color>(&it->second)) return *c;
  if (auto* v = std::get_if<Vector4>(&it->second)) return {v->x, v->y, v->z, v->w};
  return Color::clear();
}

Vector4 Material::GetVector(const std::string& name) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return {};
  if (auto* v = std::get_if<Vector4>(&it->second)) return *v;
  if (auto* c = std::get_if<Color>(&it->second)) return {c->r, c->g, c->b, c->a};
  return {};
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& name) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return nullptr;
  auto* t = std::get_if<std::shared_ptr<Texture2D>>(&it->second);
  return t ? *t : nullptr;
}

void Material::SetTextureOffset(const std::string& name, Vector2 offset) {
  std::string key = name + "_ST";
  // Starts from the stored vector to keep the scale half. With nothing stored, offset (0.5, 0.25)
  // gives {1, 1, 0.5, 0.25}, so the scale still reads as 1.
  Vector4 st = HasProperty(key) ? GetVector(key) : Vector4{1, 1, 0, 0};
  st.z = offset.x;
  st.w = offset.y;
  SetVector(key, st);
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
  Vector4 st = GetVector(name + "_ST");
  return {st.z, st.w};
}

void Material::SetTextureScale(const std::string& name, Vector2 scale) {
  std::string key = name + "_ST";
  Vector4 st = HasProperty(key) ? GetVector(key) : Vector4{1, 1, 0, 0};
  st.x = scale.x;
  st.y = scale.y;
  SetVector(key, st);
}

Vector2 Material::GetTextureScale(const std::string& name) const {
  std::string key = name + "_ST";
  // A missing entry reads as the zero vector, which would mean scale 0. The offset getter needs no
  // such check because its default is 0.
  if (!HasProperty(key)) return {1, 1};
  Vector4 st = GetVector(key);
  return {st.x, st.y};
}

}  // namespace engine
