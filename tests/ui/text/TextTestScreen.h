// A canvas with one kit text of a given size, for the text component tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIFrame.h"
#include "tests/engine/text/TestFonts.h"
#include "tests/testkit/TestKit.h"

namespace texttest {

class TextScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { font = textfixture::LatinWithCjk(); }
  static void TearDownTestSuite() { font.reset(); }
  void SetUp() override {
    engine::Screen::SetSize(800, 600);
    root = engine::GameObject::Create("UIRoot", true);
    root->AddComponent<engine::Canvas>();
  }
  // A component of type T on a new object with a rect of `size` centred in the canvas.
  template <class T>
  T* Add(engine::Vector2 size, const char* name = "text") {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(root->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    T* t = go->template AddComponent<T>();
    t->SetFont(font);
    t->SetFontSize(20);
    return t;
  }
  template <class T>
  static std::vector<engine::UIVertex> Mesh(const T* t) {
    std::vector<engine::UIVertex> list;
    t->mesh().ReadStream(list);
    return list;
  }

  static inline std::shared_ptr<engine::Font> font;
  testkit::TestEngine te;
  engine::GameObject* root = nullptr;
};

}  // namespace texttest
