// Facts about the running application and the folders it works in. Set once at start-up by the app
// (from the package's app.json and the command line) or by tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/ClassDecl.h"
#include "engine/StaticValue.h"

namespace engine {

struct ApplicationInfo {
  std::string platform = "android";
  std::string productName = "Redoubt";
  std::string identifier = "com.redoubt.game";
  std::string version = "0.0.0";
  std::filesystem::path persistentDataPath;  // the data folder
  std::filesystem::path streamingAssetsPath; // <package>/StreamingAssets
  std::filesystem::path resourcesPath;       // <package>/Resources
  // Development runs only (a tool showing a content source): folders of the machine that serve the
  // font files the Resources folder lacks, found by file name (see Resources.h). Empty in a game.
  std::vector<std::filesystem::path> fontFolders;
};

class Application {
  REDOUBT_PLAIN_CLASS(Application)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::platform, nullptr>("platform");
    d.template property<&Self::productName, nullptr>("productName");
    d.template property<&Self::identifier, nullptr>("identifier");
    d.template property<&Self::version, nullptr>("version");
    d.template property<&Self::persistentDataPath, nullptr>("persistentDataPath");
    d.template property<&Self::streamingAssetsPath, nullptr>("streamingAssetsPath");
    d.template property<&Self::isPlaying, nullptr>("isPlaying");
    d.template overloads<&Self::Quit, &Self::QuitWithDefaultCode>("Quit");
  }

  static ApplicationInfo& info();
  static const std::string& platform() { return info().platform; }
  static const std::string& productName() { return info().productName; }
  static const std::string& identifier() { return info().identifier; }
  static const std::string& version() { return info().version; }
  static std::string persistentDataPath() { return info().persistentDataPath.generic_string(); }
  static std::string streamingAssetsPath() { return info().streamingAssetsPath.generic_string(); }

  // True while an engine runs frames.
  static bool isPlaying();
  static void SetPlaying(bool playing);

  // Asks the run loop to stop after the current frame with `exitCode`.
  static void Quit(int exitCode = 0);
  static void QuitWithDefaultCode() { Quit(0); }  // Application.Quit() from scripts
  static std::optional<int> quitRequested();
  static void ClearQuit();
};

class Screen {
  REDOUBT_PLAIN_CLASS(Screen)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::width, nullptr, Announced>("width");  // SetSize announces
    d.template property<&Self::height, nullptr, Announced>("height");
  }

  static int width();
  static int height();
  static void SetSize(int width, int height);
  // Counts size changes, so a per-frame check is one load.
  static uint64_t sizeChanges() { return sizeChanges_; }

 private:
  static inline uint64_t sizeChanges_ = 0;
};

// The engine's seedable random source (uniform, both ends included for reals).
class Random {
 public:
  static void InitState(uint32_t seed);
  static float Range(float min, float max);     // min..max, both included
  static int Range(int min, int max);           // min..max−1 (min when max ≤ min)
  static float value();                         // 0..1, both included
};

}  // namespace engine
