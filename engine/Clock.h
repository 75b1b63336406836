// Where the engine's real time comes from. The app uses the steady system clock; tests step a manual
// clock by a fixed frame time so that frame-driven behaviour is exact and repeatable.
#pragma once

#include <chrono>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since some fixed origin; never decreases.
  virtual double Now() = 0;
  // Called once at the start of every frame, before Now() is read for it.
  virtual void BeginFrame() {}
};

class SystemClock : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

// Advances by a fixed step every frame (and by Advance() in between, for waits on real time).
class ManualClock : public Clock {
 public:
  explicit ManualClock(double frameTime = 1.0 / 60) : frameTime_(frameTime) {}
  double Now() override { return now_; }
  void BeginFrame() override { now_ += frameTime_; }
  void Advance(double seconds) { now_ += seconds; }
  void SetFrameTime(double seconds) { frameTime_ = seconds; }
  double frameTime() const { return frameTime_; }

 private:
  double frameTime_;
  double now_ = 0;
};

}  // namespace engine
