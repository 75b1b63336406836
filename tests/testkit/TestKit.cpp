/*
 * Gives tests an engine they step by hand, scratch folders, whole-file reading and writing, and
 * the project's paths. UseDevSettings builds on SourceDir, which an environment variable can
 * redirect at run time.
 */
#include "tests/testkit/TestKit.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/Settings.h"

namespace testkit {

TestEngine::TestEngine(double frameTime) {
  auto clock = std::make_unique<engine::ManualClock>(frameTime);
  // The raw pointer is taken before the move, as the engine owns the clock from then on.
  clock_ = clock.get();
  engine_ = std::make_unique<engine::Engine>(std::move(clock));
}

void TestEngine::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step();
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("redoubt-test-" + std::to_string(rd()));
    // False means the name is taken, so another number is drawn.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& content) {
  // A bare file name has no parent, and there is no folder to create for an empty path.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("REDOUBT_SOURCE_DIR");
  // The built-in path applies when the variable is unset.
  return dir ? dir : REDOUBT_DEFAULT_SOURCE_DIR;
}

std::filesystem::path BinaryDir() {
  const char* dir = std::getenv("REDOUBT_BINARY_DIR");
  return dir ? dir : REDOUBT_DEFAULT_BINARY_DIR;
}

void UseDevSettings() { engine::Settings::SetCurrent(engine::Settings::LoadFile(SourceDir() / "config/dev-settings.json")); }

}  // namespace testkit
