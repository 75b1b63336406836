// Shaders by name and materials: a shader name, enabled keywords and typed properties.
//
// There is no GPU here: a shader is a named record that materials point to, and a material is the
// set of values the UI kit keys its shared materials by and tests can read back.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace engine {

class Shader : public Object {
  REDOUBT_CLASS(Shader, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::Find>("Find");
  }

  explicit Shader(std::string name) : Object(std::move(name)) {}

  // The shader registered under `name` (by Register or by loading a shader asset), or null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Registers (or returns the already registered) shader of that name. Safe on any thread.
  static std::shared_ptr<Shader> Register(std::string_view name);
};

class Material : public Object {
  REDOUBT_CLASS(Material, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::shaderName, nullptr>("shaderName");
    d.template property<&Self::shader, nullptr>("shader");
    d.template property<&Self::shaderKeywords, nullptr>("shaderKeywords");
    d.template property<&Self::renderQueue, &Self::SetRenderQueue>("renderQueue");
    d.template method<&Self::EnableKeyword>("EnableKeyword");
    d.template method<&Self::DisableKeyword>("DisableKeyword");
    d.template method<&Self::IsKeywordEnabled>("IsKeywordEnabled");
    d.template method<&Self::HasProperty>("HasProperty");
    d.template method<&Self::SetFloat>("SetFloat");
    d.template method<&Self::GetFloat>("GetFloat");
    d.template method<&Self::SetInt>("SetInt");
    d.template method<&Self::GetInt>("GetInt");
    d.template method<&Self::SetColor>("SetColor");
    d.template method<&Self::GetColor>("GetColor");
    d.template method<&Self::SetVector>("SetVector");
    d.template method<&Self::GetVector>("GetVector");
    d.template method<&Self::SetTexture>("SetTexture");
    d.template method<&Self::GetTexture>("GetTexture");
    d.template method<&Self::SetTextureOffset>("SetTextureOffset");
    d.template method<&Self::GetTextureOffset>("GetTextureOffset");
  }

  using Value = std::variant<float, Color, Vector4, std::shared_ptr<Texture2D>>;

  explicit Material(std::string shaderName);
  // A copy with its own property values (shared materials start from a template material).
  std::shared_ptr<Material> Clone() const;

  const std::string& shaderName() const { return shaderName_; }
  std::shared_ptr<Shader> shader() const { return Shader::Find(shaderName_); }
  int renderQueue() const { return renderQueue_; }
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
  std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

  bool HasProperty(const std::string& name) const { return properties_.count(name) > 0; }
  void SetFloat(const std::string& name, float value) { properties_[name] = value; }
  // Reads give the type's zero when the property is missing or of another type.
  float GetFloat(const std::string& name) const;
  void SetInt(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }
  int GetInt(const std::string& name) const { return static_cast<int>(GetFloat(name)); }
  void SetColor(const std::string& name, Color value) { properties_[name] = value; }
  Color GetColor(const std::string& name) const;
  void SetVector(const std::string& name, Vector4 value) { properties_[name] = value; }
  Vector4 GetVector(const std::string& name) const;
  void SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture) { properties_[name] = std::move(texture); }
  std::shared_ptr<Texture2D> GetTexture(const std::string& name) const;
  // A texture's offset and scale are the vector property "<name>_ST" (scale x, y, offset z, w).
  void SetTextureOffset(const std::string& name, Vector2 offset);
  Vector2 GetTextureOffset(const std::string& name) const;
  const std::map<std::string, Value, std::less<>>& properties() const { return properties_; }

 private:
  std::string shaderName_;
  std::set<std::string, std::less<>> keywords_;
  std::map<std::string, Value, std::less<>> properties_;
  int renderQueue_ = -1;  // the shader's own queue
};

}  // namespace engine
