// The desktop Android side: answers from this machine, its failures, the movie thread and the
// receivers of login and billing answers.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/Application.h"
#include "engine/AudioListener.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/AndroidDevTools.h"
#include "platform/DesktopAndroidSide.h"
#include "platform/NativeExtension.h"
#include "platform/TovrimaSDK_GooglePlay.h"
#include "platform/sim/SimulatedGooglePlayGames.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
using engine::LogLevel;

namespace {

// Exercises the desktop Android side by installing one and calling it along two routes:
// AndroidDevTools with a Java class and method name, or NativeExtension::TryCall with the name
// scripts use. The fixture gives the side a temporary folder for its device id and cache, and puts
// the earlier side back afterwards. Plain questions are answered within the call, while movie and
// sign-in results take effect when a frame is stepped.
constexpr std::string_view kNapiClass = "com.tovrima.ane.NAPI";

class DesktopAndroidSideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHost();
    engine::AudioListener::SetPause(false);
    test.Step();
    // Install hands back the side it replaces. It is kept for TearDown, as the installed side is
    // shared by the whole process and would otherwise outlive this test's folder.
    previous = AndroidSide::Install(MakeSide(data.path()));
  }
  void TearDown() override {
    AndroidSide::Install(previous);
    // The pause state is global too, and a movie test that fails halfway could leave it set for
    // the next test.
    engine::AudioListener::SetPause(false);
  }
  // The short default lets a movie end within a few frames; a test that needs one still running
  // passes a longer time.
  static std::shared_ptr<DesktopAndroidSide> MakeSide(const std::filesystem::path& folder, double movieSeconds = 0.05) {
    DesktopAndroidSide::Options options;
    options.dataFolder = folder;
    options.movieSeconds = movieSeconds;
    options.metaData = {{"CHANNEL", "desktop"}};
    return std::make_shared<DesktopAndroidSide>(std::move(options));
  }
  static std::string Text(std::string_view method, const JavaArgs& args = {}) {
    // The template argument is the result type expected from Java; a method that answers with
    // another type throws.
    return AndroidDevTools::CallJavaStatic<std::string>(kNapiClass, method, args);
  }

  testkit::TestEngine test;
  testkit::TempDir data;
  engine::LogCapture log;
  std::shared_ptr<AndroidSide> previous;
};

TEST_F(DesktopAndroidSideTest, TheDeviceIdStaysTheSameForADataFolder) {
  std::string id = Text("getDeviceId", {std::string("mi7")});
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Text("getDeviceId", {std::string("mi7")}), id);
  // The Android id is the first half of the 32-digit device id, so the two cannot drift apart.
  EXPECT_EQ(Text("getAndroidId"), id.substr(0, 16));
  EXPECT_EQ(testkit::ReadFile(data / "device_id"), id + "\n");

  // Another process on the same folder, and one on another folder.
  AndroidSide::Install(MakeSide(data.path()));
  // The new side object has nothing in memory from the old one, so an equal id can only come from
  // the file in the folder.
  EXPECT_EQ(Text("getDeviceId", {std::string("mi7")}), id);
  testkit::TempDir other;
  AndroidSide::Install(MakeSide(other.path()));
  EXPECT_NE(Text("getDeviceId", {std::string("mi7")}), id);
}

TEST_F(DesktopAndroidSideTest, WithoutAnInstalledSideTheDesktopOneUsesTheApplicationsDataFolder) {
  auto previousData = engine::Application::info().persistentDataPath;
  testkit::TempDir appData;
  // Set before the side is removed, because the side used from then on takes its folder from here.
  engine::Application::info().persistentDataPath = appData.path();
  AndroidSide::Install(nullptr);
  std::string id = Text("getDeviceId", {std::string("mi7")});
  EXPECT_EQ(testkit::ReadFile(appData / "device_id"), id + "\n");
  EXPECT_EQ(Text("getCachePath"), (appData / "cache").generic_string());
  // Application info is global, and appData is deleted when the test ends, so the old path has to
  // return.
  engine::Application::info().persistentDataPath = previousData;
}

TEST_F(DesktopAndroidSideTest, ADamagedStoredIdIsReplaced) {
  // Text that is not 32 hex digits must not be handed out as an id; a new one is made and written
  // over it.
  testkit::WriteFile(data / "device_id", "not-an-id\n");
  std::string id = Text("getDeviceId", {std::string("mi7")});
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(testkit::ReadFile(data / "device_id"), id + "\n");
}

TEST_F(DesktopAndroidSideTest, AnIdThatCannotBeStoredIsAnErrorNotANewDeviceEachRun) {
  // A regular file stands where the folder should be, so nothing can be created beneath it and
  // storing the id must fail.
  testkit::WriteFile(data / "occupied", "a file where the data folder should be");
  AndroidSide::Install(MakeSide(data / "occupied"));
  EXPECT_THROW(Text("getDeviceId", {std::string("mi7")}), AndroidException);
  // The same failure has to pass through TryCall as an exception and not turn into an empty
  // answer.
  EXPECT_THROW(NativeExtension::TryCall("GetDeviceId", {}), AndroidException);
}

TEST_F(DesktopAndroidSideTest, LocalesFromTheEnvironmentForm) {
  // The encoding after "." and the modifier after "@" are dropped, then "_" or "-" splits the
  // rest: "pt_BR.UTF-8" gives pt and BR. C, POSIX and an empty value mean en without a country,
  // and "C.UTF-8" becomes C first. The second part is taken as it stands, so "zh-Hans" yields
  // Hans.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"pt_BR.UTF-8", "pt", "BR"}, {"de_AT@euro", "de", "AT"}, {"fr", "fr", ""},
      {"C", "en", ""},             {"POSIX", "en", ""},        {"", "en", ""},
      {"zh-Hans", "zh", "Hans"},   {"C.UTF-8", "en", ""}};
  for (const auto& [value, language, country] : cases) {
    auto locale = DesktopAndroidSide::ParseLocale(value);
    EXPECT_EQ(locale.language, language) << value;
    EXPECT_EQ(locale.country, country) << value;
  }
}

TEST_F(DesktopAndroidSideTest, MachineFactsComeFromThisMachine) {
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  EXPECT_EQ(NativeExtension::TryCall("GetOSVersion", {}), NativeValue(std::string(name.sysname) + " " + name.release));

  auto space = std::filesystem::space(data.path());
  NativeValue free = NativeExtension::TryCall("GetDiskFreeSizeMB", {});
  ASSERT_TRUE(free.isInt());
  // Other programs may write between the two readings, so the megabyte figures may differ by up to
  // 64.
  EXPECT_NEAR(free.intValue(), static_cast<double>(space.available / (1024 * 1024)), 64.0);

  NativeValue cache = NativeExtension::TryCall("GetCachePath", {});
  ASSERT_TRUE(cache.isText());
  EXPECT_EQ(std::filesystem::path(cache.textValue()), data.path() / "cache");
  // The folder must really exist once the path has been handed out, so a caller can write there
  // straight away.
  EXPECT_TRUE(std::filesystem::is_directory(cache.textValue()));

  EXPECT_EQ(NativeExtension::TryCall("GetMetaDataValue", {"CHANNEL"}), NativeValue("desktop"));
  // An unknown key is answered with empty text, not with an exception.
  EXPECT_EQ(NativeExtension::TryCall("GetMetaDataValue", {"MISSING"}), NativeValue(""));
  EXPECT_EQ(NativeExtension::TryCall("IsExistObb", {}), NativeValue(false));
  EXPECT_EQ(NativeExtension::TryCall("InstallAPK", {"/tmp/x.apk"}), NativeValue(false));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "installApp is not available on this desktop"));
}

TEST_F(DesktopAndroidSideTest, TheClipboardKeepsTextWithinTheProcess) {
  NativeExtension::TryCall("CopyTextToClipboard", {"invite code 42"});
  EXPECT_EQ(NativeExtension::TryCall("GetTextFromClipboard", {}), NativeValue("invite code 42"));
}

TEST_F(DesktopAndroidSideTest, UnknownClassesMethodsAndSignaturesFailAsOnAPhone) {
  // Turns the exception into its text. A call that wrongly succeeds yields "no error", which
  // matches none of the expected messages and so fails the check.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const AndroidException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { AndroidDevTools::CallJavaStatic("com.example.Missing", "run"); }),
            "java.lang.ClassNotFoundException: com.example.Missing");
  EXPECT_EQ(message([] { AndroidDevTools::CallJavaStatic(kNapiClass, "noSuchMethod"); }),
            "java.lang.NoSuchMethodError: com.tovrima.ane.NAPI.noSuchMethod");
  // The last three calls name a real method but get its signature wrong: the result type, then the
  // argument type, then the argument count.
  EXPECT_NE(message([] { AndroidDevTools::CallJavaStatic<int>(kNapiClass, "getLanguage"); }).find("another result type"),
            std::string::npos);
  EXPECT_NE(message([] { AndroidDevTools::CallJavaStatic(kNapiClass, "copyTextToClipboard", {true}); }).find("a string"),
            std::string::npos);
  EXPECT_NE(message([] { AndroidDevTools::CallJavaStatic(kNapiClass, "copyTextToClipboard"); }).find("takes 1 arguments"),
            std::string::npos);
}

TEST_F(DesktopAndroidSideTest, AMovieCallsBackFromItsOwnThreadAndTheFrameLoopResumesTheAudio) {
  NativeExtension::TryCall("PlayMovie", {"intro.mp4", false, false});
  // The audio is paused inside the call, before any frame runs.
  EXPECT_TRUE(engine::AudioListener::pause());
  EXPECT_EQ(NativeExtension::TryCall("IsMoviePlaying", {}), NativeValue(true));
  // The deadline turns a report that never comes into a failed check instead of an endless loop.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine::AudioListener::pause() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Sleeping alone would not do: the movie's thread only reports, and the audio resumes when a
    // frame handles it.
    test.Step();
  }
  EXPECT_FALSE(engine::AudioListener::pause());
  EXPECT_EQ(NativeExtension::TryCall("IsMoviePlaying", {}), NativeValue(false));
  EXPECT_EQ(log.Count(LogLevel::Info, "PlayMovieFinish"), 1);
}

TEST_F(DesktopAndroidSideTest, AMovieStillPlayingWhenTheSideGoesAwayNeverCallsBack) {
  AndroidSide::Install(MakeSide(data.path(), 30.0));
  NativeExtension::TryCall("PlayMovie", {"long.mp4", true, false});
  auto start = std::chrono::steady_clock::now();
  // The returned old side is not kept, so its last owner goes at the end of this statement.
  // Finishing in under 5 seconds with a 30-second movie shows that the wait was cut short.
  AndroidSide::Install(MakeSide(data.path()));  // the old side joins its movie thread at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  test.Step(2);
  EXPECT_FALSE(log.Contains(LogLevel::Info, "PlayMovieFinish"));
}

TEST_F(DesktopAndroidSideTest, SignInAnswersOnlyANamedReceiverAndBillingChecksItsArguments) {
  auto* play = TovrimaSDK_GooglePlay::instance();
  std::vector<std::string> answers;
  play->Login([&](std::string json) { answers.push_back(std::move(json)); });  // no receiver named yet: dropped
  // Init names the receiver, and the second login is the same call as the first, so the receiver
  // is all that differs.
  play->Init();
  play->Login([&](std::string json) { answers.push_back(std::move(json)); });
  sim::SimulatedGooglePlayGames::Current().Drain();
  EXPECT_TRUE(answers.empty()) << "answers arrive on the frame loop";
  test.Step();
  // Exactly one answer: the one dropped earlier is not kept and delivered late.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_NE(answers[0].find(R"("cmd":"login")"), std::string::npos);

  constexpr std::string_view kPay = "com.tovrima.tovrima_googleplay_pay.GooglePlayPayAPI";
  EXPECT_THROW(AndroidDevTools::CallJavaStatic(kPay, "QuerySkuDetails", {std::string("inapp"), std::string("gem")}),
               AndroidException);  // the products are a string array
  // Called without arguments, which has to throw as well.
  EXPECT_THROW(AndroidDevTools::CallJavaStatic(kPay, "Buy"), AndroidException);
}

}  // namespace
