// Material additions the UI kit leans on: shader re-assignment, property ids, texture offsets,
// the main colour and texture shortcuts, detail limits.
#include <gtest/gtest.h>

#include "engine/Material.h"

using namespace engine;

TEST(MaterialUi, PropertyIdsAreStableAndReachTheSameValues) {
  // The id is looked up twice on purpose: a name keeps its first id, and ids start above 0.
  int id = Shader::PropertyToID("_AlphaTex");
  EXPECT_GT(id, 0);
  EXPECT_EQ(Shader::PropertyToID("_AlphaTex"), id);
  EXPECT_NE(Shader::PropertyToID("_SelfMask"), id);
  EXPECT_EQ(Shader::PropertyName(id), "_AlphaTex");
  // Neither 0 nor an id far above those given out here names a property, and both yield an empty
  // string.
  EXPECT_EQ(Shader::PropertyName(0), "");
  EXPECT_EQ(Shader::PropertyName(1 << 30), "");

  Material m("UI/TGUIGraphic");
  auto tex = std::make_shared<Texture2D>(2, 2);
  // Written by id and read by name, then the reverse for the float, so both forms must reach one
  // store.
  m.SetTexture(id, tex);
  EXPECT_EQ(m.GetTexture("_AlphaTex"), tex);
  m.SetFloat("_Cutoff", 0.25f);
  EXPECT_FLOAT_EQ(m.GetFloat(Shader::PropertyToID("_Cutoff")), 0.25f);
}

TEST(MaterialUi, ShortcutsOffsetsAndShaderReassignment) {
  Material m("UI/Default");
  auto tex = std::make_shared<Texture2D>(2, 2);
  m.SetMainTexture(tex);
  m.SetMainColor({1, 0, 0, 1});
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  // The parentheses keep the preprocessor from splitting the braced value at its commas.
  EXPECT_EQ(m.GetColor("_Color"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), (Vector2{0, 0}));
  EXPECT_EQ(m.GetTextureScale("_MainTex"), (Vector2{1, 1}));
  m.SetMainTextureOffset({0.5f, 0.25f});
  // No texture was ever set under this name; the offset is stored all the same.
  m.SetTextureOffset("_Mask", {1, 2});
  EXPECT_EQ(m.mainTextureOffset(), (Vector2{0.5f, 0.25f}));
  EXPECT_EQ(m.GetTextureOffset("_Mask"), (Vector2{1, 2}));
  EXPECT_EQ(m.GetTextureScale("_Mask"), (Vector2{1, 1})) << "an offset leaves the scale alone";

  // Enabled before the shader changes, to show that reassignment keeps keywords.
  m.EnableKeyword("_GRAY");
  m.SetShader(Shader::Register("UI/Other"));
  EXPECT_EQ(m.shaderName(), "UI/Other");
  EXPECT_TRUE(m.IsKeywordEnabled("_GRAY"));
  auto copy = m.Clone();
  EXPECT_EQ(copy->GetTextureOffset("_Mask"), (Vector2{1, 2}));

  // The limit is shared by the whole process, so it is put back for later tests.
  int saved = Shader::globalMaximumLOD();
  Shader::SetGlobalMaximumLOD(200);
  EXPECT_EQ(Shader::globalMaximumLOD(), 200);
  Shader::SetGlobalMaximumLOD(saved);
}
