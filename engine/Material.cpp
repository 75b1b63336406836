#include "engine/Material.h"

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
  auto& slot = r.shaders[std::string(name)];
  if (!slot) slot = std::make_shared<Shader>(std::string(name));
  return slot;
}

Material::Material(std::string shaderName) : Object(shaderName), shaderName_(std::move(shaderName)) {}

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(shaderName_);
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
  Vector4 st = HasProperty(key) ? GetVector(key) : Vector4{1, 1, 0, 0};
  st.z = offset.x;
  st.w = offset.y;
  SetVector(key, st);
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
  Vector4 st = GetVector(name + "_ST");
  return {st.z, st.w};
}

}  // namespace engine
