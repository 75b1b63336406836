/*
 * Keeps shader sources by name and turns them into linked GL programs on demand, one for each
 * combination of shader, pass and keywords the shader knows. Variant looks for a cached program
 * first and otherwise compiles, links, assigns texture units and stores the result. A fragment
 * shader is put together from the version and keyword defines, a shared preamble and the pass's
 * own body. Compiling, looking up uniforms and destroying programs all call GL, so the context
 * must be current.
 */
#include "engine/render/ShaderLibrary.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <stdexcept>

namespace engine::render {
namespace {

// The vertex stage for sources that bring none of their own. The attribute locations are fixed
// here, so vertex buffers must be laid out to match: position 0, colour 1, uv sets 2 and 3.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
uniform mat4 u_matrix;
out vec4 v_color;
out vec2 v_uv0;
out vec2 v_uv1;
void main() {
  gl_Position = u_matrix * vec4(a_position, 1.0);
  v_color = a_color;
  v_uv0 = a_uv0;
  v_uv1 = a_uv1;
}
)";

// Goes in front of every pass body, so a pass must not declare these names again. A source with
// its own vertex stage has to write those v_ outputs that its passes read. GLES has no default
// float precision in fragment shaders, hence the first line.
constexpr const char* kFragmentPreamble = R"(
precision mediump float;
in vec4 v_color;
in vec2 v_uv0;
in vec2 v_uv1;
out vec4 fragColor;
uniform sampler2D _MainTex;
)";

// The kit's keywords, shared by its image and its text shader: alpha from a second picture, two grey
// renderings (luminance; the second darker, for locked controls), a self mask sampled at uv1.
constexpr const char* kKitKeywords = R"(
#ifdef _ALPHASPLIT
uniform sampler2D _AlphaTex;
#endif
#ifdef _SELF_MASK
uniform sampler2D _SelfMask;
#endif
vec4 kitFinish(vec4 c) {
#ifdef _SELF_MASK
  c.a *= texture(_SelfMask, v_uv1).a;
#endif
  float luminance = dot(c.rgb, vec3(0.299, 0.587, 0.114));
#if defined(_GRAY)
  c.rgb = vec3(luminance);
#elif defined(_GRAY2)
  c.rgb = vec3(luminance * 0.55);
#endif
  return c;
}
)";

// The output alpha is texture alpha times vertex alpha, so opaque inputs give opaque pixels;
// alphaOfTextureAndColor records that.
ShaderSource UiDefault() {
  return {.passes = {"void main() { fragColor = texture(_MainTex, v_uv0) * v_color; }"}, .alphaOfTextureAndColor = true};
}

// Takes only the alpha from the texture; the glyph's colour is the vertex colour alone.
ShaderSource UiDefaultFont() {
  return {.passes = {"void main() { fragColor = vec4(v_color.rgb, v_color.a * texture(_MainTex, v_uv0).a); }"},
          .alphaOfTextureAndColor = true};
}

// The two grey keywords change only rgb: pure red becomes 0.299 with _GRAY and about 0.164 with
// _GRAY2, and _GRAY wins if both are set. _ALPHASPLIT and _SELF_MASK bring in alpha from another
// picture, so they are listed as changing alpha.
ShaderSource KitGraphic() {
  return {.keywords = {"_ALPHASPLIT", "_GRAY", "_GRAY2", "_SELF_MASK"},
          .passes = {std::string(kKitKeywords) + R"(
void main() {
  vec4 c = texture(_MainTex, v_uv0);
#ifdef _ALPHASPLIT
  c.a = texture(_AlphaTex, v_uv0).r;
#endif
  fragColor = kitFinish(c * v_color);
}
)"},
          .alphaOfTextureAndColor = true,
          .keywordsChangingAlpha = {"_ALPHASPLIT", "_SELF_MASK"}};
}

// Signed-distance text: the atlas alpha is the distance, 0.5 on the outline of the glyph.
ShaderSource KitFont() {
  // Coverage rises from 0 to 1 over one w on each side of the outline: with w 0.1, a distance of
  // 0.4 gives 0, 0.5 gives 0.5 and 0.6 gives 1. w is kept above zero because smoothstep is
  // undefined when its edges meet. Alpha is thus not the texture's own, and alphaOfTextureAndColor
  // is not set.
  return {.keywords = {"_ALPHASPLIT", "_GRAY", "_GRAY2", "_SELF_MASK"},
          .passes = {std::string(kKitKeywords) + R"(
void main() {
  float d = texture(_MainTex, v_uv0).a;
#ifdef _ALPHASPLIT
  d = texture(_AlphaTex, v_uv0).r;
#endif
  float w = max(fwidth(d), 1e-4);
  float coverage = smoothstep(0.5 - w, 0.5 + w, d);
  fragColor = kitFinish(vec4(v_color.rgb, v_color.a * coverage));
}
)"}};
}

ShaderSource BlitCopy() { return {.passes = {"void main() { fragColor = texture(_MainTex, v_uv0); }"}}; }

// The caller owns the returned shader. On failure it is deleted before the throw, and `what` names
// the variant in the message.
unsigned Compile(GLenum kind, const std::string& source, std::string_view what) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error("shader " + std::string(what) + " does not compile: " + log);
  }
  return shader;
}

// GLSL requires #version ahead of everything else, so this text must come first in both stages.
std::string Defines(const std::vector<std::string>& keywords) {
  std::string out = "#version 300 es\n";
  for (auto& k : keywords) out += "#define " + k + " 1\n";
  return out;
}

}  // namespace

Program::Program(unsigned id, std::vector<std::string> samplers, bool alphaOfTextureAndColor)
    : id_(id), samplers_(std::move(samplers)), alphaOfTextureAndColor_(alphaOfTextureAndColor) {}
Program::~Program() { glDeleteProgram(id_); }

// Locations are fixed once a program is linked, so each is asked for once. A missing uniform's -1
// is cached too; glUniform calls ignore that location.
int Program::Uniform(std::string_view name) const {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  std::string key(name);
  int location = glGetUniformLocation(id_, key.c_str());
  uniforms_.emplace(std::move(key), location);
  return location;
}

ShaderLibrary::ShaderLibrary() {
  Add("UI/Default", UiDefault());
  Add("Sprites/Default", UiDefault());  // scene renderers without a material
  Add("UI/Default Font", UiDefaultFont());
  Add("UI/TGUIGraphic", KitGraphic());
  Add("UI/TGUIGraphic_Font", KitFont());
  Add("Hidden/BlitCopy", BlitCopy());
}

ShaderLibrary::~ShaderLibrary() = default;

// Replacing a source drops its compiled variants, so references Variant returned for that name
// become invalid. The "|" in the prefix keeps "UI/Default" from also dropping "UI/Default Font".
void ShaderLibrary::Add(std::string name, ShaderSource source) {
  std::string prefix = name + "|";
  std::erase_if(programs_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  sources_[std::move(name)] = std::move(source);
}

// Keywords the shader does not declare are ignored. For "UI/TGUIGraphic" with _GRAY, FOO and
// _ALPHASPLIT at pass 5, the key is "UI/TGUIGraphic|0|_ALPHASPLIT _GRAY ". The reference stays
// valid until Add replaces the shader or the library is destroyed.
const Program& ShaderLibrary::Variant(std::string_view shader, const std::vector<std::string>& keywords, int pass) {
  auto found = sources_.find(shader);
  if (found == sources_.end()) found = sources_.find(kFallback);
  const ShaderSource& source = found->second;
  // A pass out of range uses the nearest one; a source must have at least one pass for this to
  // hold.
  pass = std::clamp(pass, 0, static_cast<int>(source.passes.size()) - 1);

  std::vector<std::string> used;
  // Walking the shader's own list gives one order whatever the caller's, so the same set of
  // keywords shares one program.
  for (auto& k : source.keywords)
    if (std::find(keywords.begin(), keywords.end(), k) != keywords.end()) used.push_back(k);
  // Built from the name found, not the one asked for, so unknown shaders share the fallback's
  // programs.
  std::string key = found->first + "|" + std::to_string(pass) + "|";
  for (auto& k : used) key += k + " ";
  if (auto it = programs_.find(key); it != programs_.end()) return *it->second;

  std::string defines = Defines(used);
  GLuint vs = Compile(GL_VERTEX_SHADER, defines + (source.vertex.empty() ? kUiVertex : source.vertex), key);
  GLuint fs = 0;
  // vs is a bare GL name without an owner, so it must be deleted by hand if the fragment stage
  // throws.
  try {
    fs = Compile(GL_FRAGMENT_SHADER, defines + kFragmentPreamble + source.passes[static_cast<size_t>(pass)], key);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error("shader " + key + " does not link: " + log);
  }

  // Samplers get fixed units once: "_MainTex" on unit 0, the others after it in declaration order.
  std::vector<std::string> samplers;
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    if (type == GL_SAMPLER_2D) samplers.emplace_back(name);
  }
  std::stable_partition(samplers.begin(), samplers.end(), [](const std::string& s) { return s == "_MainTex"; });
  // glUniform1i writes to the program in use, so this one must be made current first, and it stays
  // current on return.
  glUseProgram(program);
  for (size_t unit = 0; unit < samplers.size(); ++unit)
    glUniform1i(glGetUniformLocation(program, samplers[unit].c_str()), static_cast<GLint>(unit));
  bool alphaOfTextureAndColor =
      source.alphaOfTextureAndColor && std::none_of(used.begin(), used.end(), [&](const std::string& k) {
        // One used keyword from this list clears the flag: with _GRAY it stays true, with
        // _SELF_MASK it becomes false.
        return std::find(source.keywordsChangingAlpha.begin(), source.keywordsChangingAlpha.end(), k) !=
               source.keywordsChangingAlpha.end();
      });
  auto made = std::make_unique<Program>(program, std::move(samplers), alphaOfTextureAndColor);
  // Taken before the pointer moves into the map; the Program itself does not move.
  const Program& result = *made;
  programs_.emplace(std::move(key), std::move(made));
  return result;
}

}  // namespace engine::render
