// The login panel from its built-in template: buttons by flags, Google and Facebook answers passed
// on as JSON texts, the product name in its text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/text/Text.h"
#include "platform/NativeMessages.h"
#include "platform/TovrimaSDK_RuzLogin.h"
#include "platform/sim/SimulatedFacebook.h"
#include "startup/HostSetup.h"
#include "tests/platform/RecordingAndroidSide.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using Strings = std::vector<std::string>;

namespace {

// Runs the login panel against a temporary resources folder: the fixture writes a small page
// template there, Login builds the page from it, and the tests press its buttons or call Logout.
// The Google side is a recording Android side that answers nothing by itself, so the test sends
// the native message in its place. The Facebook side is a simulated service that is given its next
// result with PlanLogin and finishes it on Drain. The tests then step a frame before they read
// what reached the Login callback.
class RuzLoginTest : public ::testing::Test {
 protected:
  RuzLoginTest() {
    InstallHost();
    // The path and the resource cache are shared by the whole process. The old path is kept for
    // the destructor, and the cache is cleared at both ends so no template from another folder is
    // found.
    previous = engine::Application::info().resourcesPath;
    engine::Application::info().resourcesPath = resources.path();
    engine::Resources::ClearCache();
    // Each "ref" points to the component whose "id" has the same text, which fills the page's four
    // button fields.
    testkit::WriteFile(resources / "RuzLoginPage.prefab", R"({
      "format": "redoubt-template", "version": 1,
      "root": {"name": "RuzLoginPage", "rect": true,
        "components": [{"class": "RuzLoginPage", "values": {
          "closeBtn": {"ref": "close"}, "appleBtn": {"ref": "apple"}, "fbBtn": {"ref": "fb"}, "googleBtn": {"ref": "google"}}}],
        "children": [
          {"name": "close", "rect": true, "components": [{"class": "Button", "id": "close"}]},
          {"name": "apple", "rect": true, "components": [{"class": "Button", "id": "apple"}]},
          {"name": "fb", "rect": true, "components": [{"class": "Button", "id": "fb"}]},
          {"name": "google", "rect": true, "components": [{"class": "Button", "id": "google"}]},
          {"name": "title", "rect": true, "components": [{"class": "Text", "values": {"text": "欢迎来到%游戏名称%!"}},
                                                        {"class": "RuzReplaceAppName"}]}]}})");
    test.Step();
  }
  ~RuzLoginTest() override {
    engine::Application::info().resourcesPath = previous;
    engine::Resources::ClearCache();
  }

  // Declared first and so destroyed last: the engine outlives the Android side and the log
  // capture.
  testkit::TestEngine test;
  testkit::TempDir resources;
  testkit::UseRecordingAndroidSide android;
  engine::LogCapture log;
  std::filesystem::path previous;
};

TEST_F(RuzLoginTest, ThePanelOffersTheEnabledProvidersAndPassesTheirAnswersOn) {
  auto* ruz = TovrimaSDK_RuzLogin::instance();
  EXPECT_EQ(ruz->gameObject()->name(), "SDK_RuzLogin");
  Strings answers;
  // One Login call serves the three logins below; the callback stays in place while the panel is
  // open.
  ruz->Login([&](std::string s) { answers.push_back(s); });
  ASSERT_TRUE(ruz->loginPanel);
  RuzLoginPage* page = ruz->loginPanel.get();
  // No flag has been set here, so these are the starting values: Apple hidden, the rest shown.
  EXPECT_FALSE(page->appleBtn->gameObject()->activeSelf());
  EXPECT_TRUE(page->googleBtn->gameObject()->activeSelf());
  EXPECT_TRUE(page->fbBtn->gameObject()->activeSelf());
  EXPECT_TRUE(page->closeBtn->gameObject()->activeSelf());
  test.Step();
  auto* title = engine::GameObject::Find("title")->GetInterface<engine::Text>();
  EXPECT_EQ(title->text(), "欢迎来到" + engine::Application::productName() + "!");

  page->googleBtn->onClick()->Invoke();
  EXPECT_EQ(android->last()->method, "Login");
  const std::string google = R"({"cmd":"login","code":0,"token":"t"})";
  NativeMessages::Send("SDK_GooglePlay", "CallBack", google);
  test.Step();
  EXPECT_EQ(answers, (Strings{google}));

  auto& fb = sim::SimulatedFacebook::Current();
  // Unlike the Google text, this answer is not handed on unchanged: the planned user id comes out
  // under "id", beside a code and the login type.
  fb.PlanLogin({false, "", false, R"({"user_id":"fb-9"})", "fb-9"});
  page->fbBtn->onClick()->Invoke();
  fb.Drain();
  test.Step();
  ASSERT_EQ(answers.size(), 2u);
  auto ok = nlohmann::json::parse(answers[1]);
  EXPECT_EQ(ok["code"], 0);
  EXPECT_EQ(ok["id"], "fb-9");
  EXPECT_EQ(ok["login_type"], "FaceBook");

  fb.PlanLogin({true, "", false, "", ""});
  page->fbBtn->onClick()->Invoke();
  fb.Drain();
  test.Step();
  ASSERT_EQ(answers.size(), 3u) << "a failure that is not JSON still reaches the scripts";
  EXPECT_EQ(nlohmann::json::parse(answers[2]), (nlohmann::json{{"code", -1}, {"msg", "Null Response"}, {"login_type", "FaceBook"}}));
  EXPECT_TRUE(ruz->loginPanel) << "the panel stays open after a login";

  page->closeBtn->onClick()->Invoke();
  test.Step();
  EXPECT_FALSE(ruz->loginPanel);
  EXPECT_EQ(engine::GameObject::Find("RuzLoginPage"), nullptr);
}

TEST_F(RuzLoginTest, FlagsHideButtonsAndLogoutPicksTheProvider) {
  auto* ruz = TovrimaSDK_RuzLogin::instance();
  ruz->canClose = false;
  ruz->faceBookSignInEnabled = false;
  ruz->appleSignInEnabled = true;
  ruz->Login(nullptr);
  ASSERT_TRUE(ruz->loginPanel);
  EXPECT_FALSE(ruz->loginPanel->closeBtn->gameObject()->activeSelf());
  EXPECT_FALSE(ruz->loginPanel->fbBtn->gameObject()->activeSelf());
  EXPECT_TRUE(ruz->loginPanel->appleBtn->gameObject()->activeSelf());
  ruz->Logout("Google");
  EXPECT_EQ(android->last()->method, "LogOut");
  // The count is compared because last() would still give the Google call if "Steam" made none.
  size_t calls = android->calls().size();
  ruz->Logout("Steam");
  EXPECT_EQ(android->calls().size(), calls);
  ruz->CloseWindow();
  // The flags return to the values that the first test expects to find.
  ruz->canClose = true;
  ruz->faceBookSignInEnabled = true;
  ruz->appleSignInEnabled = false;
}

}  // namespace
