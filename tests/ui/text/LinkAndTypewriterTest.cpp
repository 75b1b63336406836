// Link text (tags, rectangles per row, clicks), bitmap text and the typewriter.
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Utf.h"
#include "tests/engine/input/PointerTestScene.h"
#include "tests/ui/text/TextTestScreen.h"
#include "ui/text/BitmapText.h"
#include "ui/text/TypewriterEffect.h"
#include "ui/text/UrlText.h"

namespace {

using namespace engine;
using namespace redoubt;

TEST(UrlTextModifyTest, LinkTagsBecomeEntriesIntoTheTagFreeText) {
  struct Case {
    const char* name;
    std::string text, plain;
    std::vector<std::tuple<std::string, int, int>> entries;  // value, start, end
  } cases[] = {
      {"none", "plain", "plain", {}},
      {"two links", "go <url=a>here</url> or <url=bb>there</url>!", "go here or there!", {{"a", 3, 7}, {"bb", 11, 16}}},
      {"multi-byte", "点<url=玩家1>张三</url>吧", "点张三吧", {{"玩家1", 1, 3}}},
      {"a close before the link stays text", "x</url><url=v>y</url>", "x</url>y", {{"v", 7, 8}}},
      {"an open tag without >", "a<url=v b</url>", "a<url=v b</url>", {}},
      {"no close", "a<url=v>b", "a<url=v>b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    auto entries = UrlText::Modify(text);
    EXPECT_EQ(text, c.plain);
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].ShowWord, std::get<0>(c.entries[i]));
      EXPECT_EQ(entries[i].StartIndex, std::get<1>(c.entries[i]));
      EXPECT_EQ(entries[i].EndIndex, std::get<2>(c.entries[i]));
    }
  }
}

class LinkTextTest : public texttest::TextScreen {};

TEST_F(LinkTextTest, ALinkBrokenOverTwoRowsGetsTwoRectanglesAndClicksFindIt) {
  UrlText* t = Add<UrlText>({160, 200});
  t->SetText("see <url=guild>the guild hall today</url> ok");
  std::vector<std::string> clicked;
  t->OnClick = [&](std::string v) { clicked.push_back(std::move(v)); };
  te.Step();
  ASSERT_EQ(t->entries.size(), 1u);
  const ClickableTextEntry& e = t->entries[0];
  EXPECT_EQ(e.ShowWord, "guild");
  ASSERT_GE(t->cachedTextGenerator().lines().size(), 2u);
  ASSERT_EQ(e.Rects.size(), 2u);
  EXPECT_GT(e.Rects[0].y, e.Rects[1].y) << "the second row lies lower";
  // The mesh is of the tag-free text: one quad per unit of it.
  EXPECT_EQ(t->mesh().currentIndexCount(), static_cast<int>(6 * Utf16Length("see the guild hall today ok")));
  LogCapture log;
  EXPECT_TRUE(t->HandleLocalClick(e.Rects[1].center()));
  EXPECT_EQ(clicked, std::vector<std::string>{"guild"});
  EXPECT_TRUE(log.Contains(LogLevel::Info, "guild"));
  EXPECT_FALSE(t->HandleLocalClick({e.Rects[0].x - 30, e.Rects[0].center().y})) << "\"see\" is no link";
  EXPECT_EQ(clicked.size(), 1u);
}

// Clicks through the event system, fed as mouse input frame by frame: on an overlay canvas (no camera)
// and on a rotated, scaled world-space canvas seen by a perspective camera, where only the press
// camera maps the pointer onto the text's plane.
TEST(LinkTextClickTest, InjectedClicksReachTheLinkUnderThePointer) {
  struct Case {
    const char* name;
    bool worldSpace;
  };
  for (const Case& c : {Case{"overlay", false}, Case{"world space", true}}) {
    SCOPED_TRACE(c.name);
    inputtest::PointerScene s;
    auto font = textfixture::LatinWithCjk();
    Camera* camera = nullptr;
    if (c.worldSpace) {
      GameObject* camGo = GameObject::Create("Main Camera");
      camGo->transform()->SetLocalPosition({0, 0, -10});
      camera = camGo->AddComponent<Camera>();
      s.canvas->SetRenderMode(RenderMode::WorldSpace);
      s.canvas->worldCamera = camera;
      s.canvasObject->rectTransform()->SetSizeDelta({800, 600});
      s.canvasObject->transform()->SetLocalPosition({0.5f, -0.3f, 2});
      s.canvasObject->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
      s.canvasObject->transform()->SetLocalEulerAngles({0, 20, 30});
    }
    GameObject* go = GameObject::Create("link", true);
    go->transform()->SetParent(s.canvasObject->transform(), false);
    go->rectTransform()->SetSizeDelta({160, 200});
    auto* t = go->AddComponent<UrlText>();
    t->SetFont(font);
    t->SetFontSize(20);
    t->SetText("see <url=guild>the guild hall today</url> and <url=战场>进入战场</url>");
    std::vector<std::string> clicked;
    t->OnClick = [&](std::string v) { clicked.push_back(std::move(v)); };
    s.te.Step();
    ASSERT_EQ(t->entries.size(), 2u);
    ASSERT_EQ(t->entries[0].Rects.size(), 2u);
    // The screen point of a local point of the text, as the pointer would be there.
    auto screen = [&](Vector2 local) {
      const Vector3 world = go->transform()->TransformPoint({local.x, local.y, 0});
      return camera ? camera->WorldToScreenPoint(world).xy() : world.xy();
    };
    const Rect second = t->entries[0].Rects[1];
    s.Click(screen(second.center()));
    EXPECT_EQ(clicked, std::vector<std::string>{"guild"}) << "the link's second row";
    s.Click(screen(t->entries[1].Rects[0].center()));
    EXPECT_EQ(clicked, (std::vector<std::string>{"guild", "战场"}));
    // Beside the link on the text ("see"), and a press on the link released elsewhere: no click.
    s.Click(screen({t->entries[0].Rects[0].x - 30, t->entries[0].Rects[0].center().y}));
    s.Press(screen(second.center()));
    s.Release(screen({second.center().x, second.y - 60}));
    EXPECT_EQ(clicked.size(), 2u);
    // Nobody listening: the click does nothing (and logs nothing).
    t->OnClick = nullptr;
    LogCapture log;
    s.Click(screen(second.center()));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "guild"));
  }
}

TEST_F(LinkTextTest, BitmapTextTakesItsFontAndTextureFromTheBitmapFont) {
  auto sheet = std::make_shared<Texture2D>(64, 64);
  auto glyphs = Font::Bitmap("digits", sheet, {{U'1', {0, 0, 0.5f, 0.5f}, {0, 0, 10, 16}, 12}}, 16, 14, 18);
  auto* bf = GameObject::Create("font", false)->AddComponent<BitmapTextFont>();
  bf->fontAtlas = Sprite::Create(sheet, {0, 0, 64, 64}, {32, 32});
  bf->font = glyphs;
  auto* t = Add<BitmapText>({100, 30});
  EXPECT_EQ(t->mainTexture(), nullptr);
  t->SetBitmapFont(bf);
  t->SetText("11");
  t->SetFontSize(16);
  EXPECT_EQ(t->font(), glyphs);
  EXPECT_EQ(t->mainTexture(), sheet);
  te.Step();
  std::vector<UIVertex> list;
  t->mesh().ReadStream(list);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_FLOAT_EQ(list[6].position.x - list[0].position.x, 12);  // the table's advance
  EXPECT_FLOAT_EQ(list[1].position.x - list[0].position.x, 10);
  t->SetBitmapFont(nullptr);
  EXPECT_EQ(t->font(), nullptr);
}

class TypewriterTest : public texttest::TextScreen {
 protected:
  TypewriterEffect* Writer(const char* full) {
    TText* label = Add<TText>({400, 60});
    auto* w = label->gameObject()->AddComponent<TypewriterEffect>();
    w->SetFullText(full);
    return w;
  }
  std::vector<std::string> Reveal(TypewriterEffect* w, int frames) {
    std::vector<std::string> shown;
    for (int i = 0; i < frames && w->isActive(); ++i) {
      te.Step();
      if (shown.empty() || shown.back() != w->mLabel()->text()) shown.push_back(w->mLabel()->text());
    }
    return shown;
  }
};

TEST_F(TypewriterTest, TagsAreSkippedAndTheShownTextIsAlwaysWellFormed) {
  TypewriterEffect* w = Writer("a<color=red>bc</color>d");
  w->charsPerSecond = 60;  // one character a frame
  bool finished = false;
  w->SetOnFinish([&] { finished = true; });
  const auto shown = Reveal(w, 30);
  const std::vector<std::string> expect = {"a", "a<color=red>b</color>", "a<color=red>bc</color>", "a<color=red>bc</color>d"};
  EXPECT_EQ(shown, expect);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(w->isActive());
}

TEST_F(TypewriterTest, MultiByteTextNeverShowsHalfAPairAndTimeRunningAheadShowsSeveral) {
  TypewriterEffect* w = Writer("中😀文字");  // 中, a surrogate pair, 文, 字: five units
  w->charsPerSecond = 20;  // a character every three frames at 60 frames a second
  const auto shown = Reveal(w, 60);
  for (const std::string& s : shown) EXPECT_TRUE(IsValidUtf8(s)) << s;
  EXPECT_EQ(shown.back(), "中😀文字");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "中"), 1);
  // A long frame (time ran ahead) reveals several characters in one step.
  TypewriterEffect* fast = Writer("abcdefgh");
  fast->charsPerSecond = 30;
  te.Step();
  const size_t before = fast->mLabel()->text().size();
  te.clock().Advance(0.2);  // a 0.2 s hitch
  te.Step();
  EXPECT_GE(fast->mLabel()->text().size(), before + 4);
}

TEST_F(TypewriterTest, SpeedControls) {
  TypewriterEffect* w = Writer("abcdefghijklmnopqrstuvwxyz");
  te.Step(3);
  w->Finish();
  EXPECT_EQ(w->charsPerSecond, 100);
  // Idle: Finish changes nothing.
  TypewriterEffect* idle = Writer("x");
  Reveal(idle, 10);
  idle->charsPerSecond = 7;
  idle->Finish();
  EXPECT_EQ(idle->charsPerSecond, 7);
  // ResetToBeginning during a reveal starts over at the fast speed, which stays.
  TypewriterEffect* r = Writer("abcdefghijklmnopqrstuvwxyz");
  te.Step(3);
  r->ResetToBeginning();
  EXPECT_EQ(r->charsPerSecond, 100);
  EXPECT_EQ(r->mLabel()->text(), "a");
  Reveal(r, 200);
  r->Restart();
  EXPECT_EQ(r->charsPerSecond, 100);
  // A time of 0 shows everything at the next step; a time gives the speed, rounded half to even.
  TypewriterEffect* now = Writer("");
  now->SetFullTextWithTime("hello", 0);
  te.Step();
  EXPECT_EQ(now->mLabel()->text(), "hello");
  now->SetFullTextWithTime("abcde", 2);  // 2.5 characters a second → 2
  EXPECT_EQ(now->charsPerSecond, 2);
  // The destroy hook drops the callback.
  bool called = false;
  now->SetOnFinish([&] { called = true; });
  now->OnDestroy();
  now->Restart();
  Reveal(now, 400);
  EXPECT_FALSE(called);
}

}  // namespace
