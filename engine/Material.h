// Shaders by name and materials: a shader name, enabled keywords and typed properties.
//
// There is no GPU here: a shader is a named record that materials point to, and a material is the
// set of values the UI kit keys its shared materials by and tests can read back.
#pragma once

#include <cstdint>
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
    d.template function<&Self::PropertyToID>("PropertyToID");
    d.template property<&Self::globalMaximumLOD, &Self::SetGlobalMaximumLOD>("globalMaximumLOD");
    d.template property<&Self::maximumLOD, &Self::SetMaximumLOD>("maximumLOD");
  }

  explicit Shader(std::string name) : Object(std::move(name)) {}

  // The shader registered under `name` (by Register or by loading a shader asset), or null.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // Registers (or returns the already registered) shader of that name. Safe on any thread.
  static std::shared_ptr<Shader> Register(std::string_view name);

  // A property name as a number, the same for the whole process; 0 is no property. Safe on any thread.
  static int PropertyToID(std::string_view name);
  static std::string PropertyName(int id);  // "" for an unknown id
  // How many times PropertyToID was asked (callers that cache ids can be checked by it).
  static uint64_t propertyLookups();

  // The detail limit of every shader, and of this one: sub-shaders above it are not used.
  static int globalMaximumLOD();
  static void SetGlobalMaximumLOD(int lod);
  int maximumLOD() const { return maximumLOD_; }
  void SetMaximumLOD(int lod) { maximumLOD_ = lod; }

 private:
  int maximumLOD_ = -1;  // none of its own
};

class Material : public Object {
  REDOUBT_CLASS(Material, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::shaderName, nullptr>("shaderName");
    d.template property<&Self::shader, &Self::SetShader>("shader");
    d.template property<&Self::color, &Self::SetMainColor>("color");
    d.template property<&Self::mainTexture, &Self::SetMainTexture>("mainTexture");
    d.template property<&Self::mainTextureOffset, &Self::SetMainTextureOffset>("mainTextureOffset");
    d.template method<&Self::SetTextureOffset>("SetTextureOffset");
    d.template method<&Self::GetTextureOffset>("GetTextureOffset");
    d.template method<&Self::SetTextureScale>("SetTextureScale");
    d.template method<&Self::GetTextureScale>("GetTextureScale");
    d.template property<&Self::shaderKeywords, nullptr>("shaderKeywords");
    d.template property<&Self::renderQueue, &Self::SetRenderQueue>("renderQueue");
    d.template method<&Self::EnableKeyword>("EnableKeyword");
    d.template method<&Self::DisableKeyword>("DisableKeyword");
    d.template method<&Self::IsKeywordEnabled>("IsKeywordEnabled");
    d.template method<&Self::HasProperty>("HasProperty");
    d.template method<static_cast<void (Self::*)(const std::string&, float)>(&Self::SetFloat)>("SetFloat");
    d.template method<static_cast<float (Self::*)(const std::string&) const>(&Self::GetFloat)>("GetFloat");
    d.template method<&Self::SetInt>("SetInt");
    d.template method<&Self::GetInt>("GetInt");
    d.template method<static_cast<void (Self::*)(const std::string&, Color)>(&Self::SetColor)>("SetColor");
    d.template method<static_cast<Color (Self::*)(const std::string&) const>(&Self::GetColor)>("GetColor");
    d.template method<static_cast<void (Self::*)(const std::string&, Vector4)>(&Self::SetVector)>("SetVector");
    d.template method<static_cast<Vector4 (Self::*)(const std::string&) const>(&Self::GetVector)>("GetVector");
    d.template method<static_cast<void (Self::*)(const std::string&, std::shared_ptr<Texture2D>)>(&Self::SetTexture)>(
        "SetTexture");
    d.template method<static_cast<std::shared_ptr<Texture2D> (Self::*)(const std::string&) const>(&Self::GetTexture)>(
        "GetTexture");
  }

  using Value = std::variant<float, Color, Vector4, std::shared_ptr<Texture2D>>;

  explicit Material(std::string shaderName);
  // A copy with its own property values (shared materials start from a template material).
  std::shared_ptr<Material> Clone() const;

  const std::string& shaderName() const { return shaderName_; }
  std::shared_ptr<Shader> shader() const { return Shader::Find(shaderName_); }
  // Re-assigns the shader; keywords and property values stay.
  void SetShader(std::shared_ptr<Shader> shader) {
    if (shader) shaderName_ = shader->name();
  }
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
  const std::map<std::string, Value, std::less<>>& properties() const { return properties_; }

  // The same by property id (Shader::PropertyToID).
  void SetFloat(int id, float v) { SetFloat(Shader::PropertyName(id), v); }
  float GetFloat(int id) const { return GetFloat(Shader::PropertyName(id)); }
  void SetColor(int id, Color v) { SetColor(Shader::PropertyName(id), v); }
  Color GetColor(int id) const { return GetColor(Shader::PropertyName(id)); }
  void SetVector(int id, Vector4 v) { SetVector(Shader::PropertyName(id), v); }
  Vector4 GetVector(int id) const { return GetVector(Shader::PropertyName(id)); }
  void SetTexture(int id, std::shared_ptr<Texture2D> t) { SetTexture(Shader::PropertyName(id), std::move(t)); }
  std::shared_ptr<Texture2D> GetTexture(int id) const { return GetTexture(Shader::PropertyName(id)); }

  // A texture's offset and scale are the vector property "<name>_ST" (scale x, y, offset z, w;
  // default scale 1, offset 0).
  void SetTextureOffset(const std::string& name, Vector2 offset);
  Vector2 GetTextureOffset(const std::string& name) const;
  void SetTextureScale(const std::string& name, Vector2 scale);
  Vector2 GetTextureScale(const std::string& name) const;

  // Shortcuts for "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetMainColor(Color c) { SetColor("_Color", c); }
  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture2D> t) { SetTexture("_MainTex", std::move(t)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }

 private:
  std::string shaderName_;
  std::set<std::string, std::less<>> keywords_;
  std::map<std::string, Value, std::less<>> properties_;
  int renderQueue_ = -1;  // the shader's own queue
};

}  // namespace engine
