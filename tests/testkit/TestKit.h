// Test helpers: an engine stepped by a fixed frame time, and temporary folders.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/Engine.h"

namespace testkit {

// An Engine on a ManualClock. Step(n) runs n frames of `frameTime` seconds each.
class TestEngine {
 public:
  explicit TestEngine(double frameTime = 1.0 / 60);
  engine::Engine& engine() { return *engine_; }
  engine::ManualClock& clock() { return *clock_; }
  void Step(int frames = 1);
  // Steps until `done()` or `maxFrames` frames; returns whether `done()` became true. Between
  // frames it gives other threads a moment of real time, so that work on worker threads (loads,
  // requests) can finish within the frame budget even on a loaded machine; game time is unaffected.
  template <class F>
  bool StepUntil(F&& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }

 private:
  engine::ManualClock* clock_;
  std::unique_ptr<engine::Engine> engine_;
};

// A fresh folder under the system temporary folder, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, const std::string& content);
std::string ReadFile(const std::filesystem::path& file);

// The source tree (for config/dev-settings.json and fixtures) and the build tree (for tools).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
// Loads config/dev-settings.json as the current settings.
void UseDevSettings();

}  // namespace testkit
