// GLSL ES 3.00 programs by the shader names the engine's materials use, with keyword variants.
//
// A shader is registered once as sources (one fragment body per pass, a shared vertex stage) and the
// keywords it understands. A variant is compiled the first time a material asks for its set of
// keywords, then cached; keywords the shader does not list are ignored, so they make no variants.
// Built in: "UI/Default", "UI/Default Font", "UI/TGUIGraphic" and "UI/TGUIGraphic_Font" (keywords
// "_ALPHASPLIT", "_GRAY", "_GRAY2", "_SELF_MASK"), "Sprites/Default" (scene renderers) and
// "Hidden/BlitCopy". A name that is not
// registered draws with "UI/Default".
//
// Vertex inputs: location 0 position (vec3, in the renderer's current view), 1 colour, 2 uv0, 3 uv1.
// Uniforms: "u_matrix" takes positions to clip space (viewport pixels or a camera's view and
// projection); "u_targetSize" is the viewport's size in pixels. Frame loop only; needs the context
// current.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

struct ShaderSource {
  std::vector<std::string> keywords = {};  // the keywords that make variants
  std::vector<std::string> passes = {};    // fragment stages (GLSL ES 3.00 bodies after the preamble)
  std::string vertex = {};                 // empty: the standard UI vertex stage
  // The alpha it draws is the main texture's times the vertex colour's, unless one of these keywords
  // is on: opaque pictures in opaque colours then draw opaque, and the renderer need not blend them.
  bool alphaOfTextureAndColor = false;
  std::vector<std::string> keywordsChangingAlpha = {};
};

// A linked program: its uniform locations by name and its samplers in unit order.
class Program {
 public:
  Program(unsigned id, std::vector<std::string> samplers, bool alphaOfTextureAndColor = false);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  unsigned id() const { return id_; }
  int Uniform(std::string_view name) const;  // −1 when the program has none of that name
  // Sampler uniforms in texture-unit order ("_MainTex" first when present).
  const std::vector<std::string>& samplers() const { return samplers_; }
  // Draws the main texture's alpha times the vertex colour's (see ShaderSource).
  bool alphaOfTextureAndColor() const { return alphaOfTextureAndColor_; }

 private:
  unsigned id_;
  std::vector<std::string> samplers_;
  bool alphaOfTextureAndColor_;
  mutable std::map<std::string, int, std::less<>> uniforms_;
};

class ShaderLibrary {
 public:
  ShaderLibrary();
  ~ShaderLibrary();

  // Adds or replaces a shader (variants of a replaced shader compile again).
  void Add(std::string name, ShaderSource source);
  bool Has(std::string_view name) const { return sources_.count(name) > 0; }

  // The program of that shader, pass and keywords. Throws std::runtime_error with the compiler's log
  // when the sources do not compile (a built-in never does).
  const Program& Variant(std::string_view shader, const std::vector<std::string>& keywords, int pass = 0);
  // The name Variant falls back on for an unknown shader.
  static constexpr std::string_view kFallback = "UI/Default";

  size_t compiledVariants() const { return programs_.size(); }

 private:
  std::map<std::string, ShaderSource, std::less<>> sources_;
  std::map<std::string, std::unique_ptr<Program>, std::less<>> programs_;  // by "name|pass|kw kw"
};

}  // namespace engine::render
