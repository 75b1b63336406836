/*
 * Keeps the application's facts, play flag, pending quit code, screen size and random generator in
 * a single static object, built on first use, which the static methods below read and change
 * without a lock.
 */
#include "engine/Application.h"

#include <cstdint>
#include <random>

namespace engine {
namespace {
struct AppState {
  ApplicationInfo info;
  bool playing = false;
  std::optional<int> quit;
  int width = 1080, height = 1920;
  std::mt19937 rng{5489u};  // the engine's default seed
};
AppState& State() {
  static AppState state;
  return state;
}
}  // namespace

ApplicationInfo& Application::info() { return State().info; }
bool Application::isPlaying() { return State().playing; }
void Application::SetPlaying(bool playing) { State().playing = playing; }
void Application::Quit(int exitCode) { State().quit = exitCode; }
std::optional<int> Application::quitRequested() { return State().quit; }
void Application::ClearQuit() { State().quit.reset(); }

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
void Screen::SetSize(int width, int height) {
  State().width = width;
  State().height = height;
  // Counts calls, so setting the same size again also counts as a change.
  ++sizeChanges_;
  AnnounceStaticChange();  // scripts keep the size as fields
}

void Random::InitState(uint32_t seed) { State().rng.seed(seed); }

float Random::value() {
  // 24 random bits over 2^24 − 1 gives a uniform real in [0, 1] with both ends reachable.
  uint32_t bits = static_cast<uint32_t>(State().rng()) >> 8;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  // Must come first: with max ≤ min the distribution below would get an upper end under its lower
  // one. Range(3, 4) goes on and gives 3 each time.
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(State().rng);
}

}  // namespace engine
