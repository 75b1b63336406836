// The base of every animation component: a per-component clock that the frame loop advances, and
// wait timers that count that clock (so they obey the global pause and time scale).
//
// Each frame (unless the global pause holds it) the step is the frame time — scaled, or unscaled
// with `unScaleTimeScale` — or the fixed `gap` when the global clock is not real-time, times the
// global time scale unless `isReceiveTimeScale` is off; the wait timers lose the step, then
// OnUpdate(step) runs. The global settings live on AnimationTool.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/FrameTask.h"
#include "engine/Math.h"

namespace engine {
struct TimeState;
}

namespace redoubt {

class TrunkAnimation : public engine::Component {
  REDOUBT_CLASS(TrunkAnimation, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::YieldPlay>("YieldPlay");
    d.template method<&Self::YiedWaitFinish>("YiedWaitFinish");
    d.template method<&Self::SetRepeat>("SetRepeat");
    d.template method<&Self::Init>("Init");
    d.template method<static_cast<void (Self::*)()>(&Self::Play)>("Play");
    d.template method<static_cast<void (Self::*)()>(&Self::Stop)>("Stop");
    d.template method<&Self::OnStart>("OnStart");
    d.template method<&Self::Awake>("Awake");
    d.template method<&Self::OnEnable>("OnEnable");
    d.template method<&Self::OnDisable>("OnDisable");
    d.template method<&Self::OnDestroy>("OnDestroy");
    d.template method<&Self::Start>("Start");
    d.template field<&Self::isReceivePause>("isReceivePause");
    d.template field<&Self::isReceiveTimeScale>("isReceiveTimeScale");
    d.template field<&Self::unScaleTimeScale>("unScaleTimeScale");
    d.template field<&Self::isAutoPlay>("isAutoPlay");
    d.template field<&Self::isPlayAwake>("isPlayAwake");
    d.template property<&Self::playing, nullptr>("isPlaying");
  }

  // Code that writes a field of a playing animation directly (not through a method) calls this
  // afterwards, so the tweens' runner reloads what it keeps of it (see animation/TweenRunner.h).
  // Scripts' writes of fields call it on their own (ScriptWroteField).
  void SettingsChanged() { settingsChanged_ = true; }
  void ScriptWroteField() { settingsChanged_ = true; }

  // The fields a tween's steady frame reads and writes come first, right after the component's
  // running flags, so that they share one cache line of the object (see animation/TweenRunner.h).
 protected:
  friend class TweenRunner;
  bool settingsChanged_ = true;

 public:
  bool isReceivePause = true;       // obey the global pause
  // The position of a frame clock (FrameAnimation and its subclasses; seconds for tweens).
  float fframe = 0;
  bool isPlaying = false;
  bool isReceiveTimeScale = true;   // multiply the step by the global time scale
  bool unScaleTimeScale = false;    // real-time steps from the unscaled frame time
  bool isAutoPlay = false;          // play whenever enabled
  bool isPlayAwake = false;         // play once when created
  bool isInit = false;
  float gap = 0.017f;               // fixed step when the global clock is not real-time
  int repeatCout = 0;               // remaining repeats of a non-looping play
  engine::Vector3 tv3;              // last vector value a subclass applied
  engine::Vector2 tv2;

  bool playing() const { return isPlaying; }

  // Plays, then waits to the end of each frame while playing. Ends when the animation stops, or when
  // it is destroyed (the task may be hosted elsewhere).
  virtual engine::FrameTask YieldPlay();
  // Only the waiting half of YieldPlay.
  engine::FrameTask YiedWaitFinish();
  void SetRepeat(int count) { repeatCout = count; }
  // OnInit once per component.
  void Init();

  virtual void Play() {}
  virtual void Stop() {}
  virtual void OnStart() {}
  virtual void OnInit() {}
  virtual void OnUpdate(float /*deltaTime*/) {}

  // A wait timer of `second` seconds of this component's clock under `id`, as a frame task: a wait
  // of 0 or less ends at once, a positive one at the end of the first frame whose accumulated
  // steps reach it. A second timer under a running id restarts it.
  engine::FrameTask WaitTime(float second, int64_t id);
  size_t waitCount() const { return waits_ ? waits_->ids.size() : 0; }
  // Remaining seconds of the timer `id`, 0 when it has none.
  float WaitRemaining(int64_t id) const;

  // The step this frame would take (0 while the global pause holds this component).
  float FrameStep() const;

  void Awake() override;
  void OnEnable() override;
  void Start() override { OnStart(); }
  void Update() override;

 protected:
  // The clock's part of a frame: false while the global pause holds this component; otherwise the
  // step, after the wait timers have lost it. Update is this, then OnUpdate(step). Defined in
  // animation/TrunkAnimationClock.h, so per-frame callers inline it.
  inline bool AdvanceClock(float& step);
  inline void StepWaits(float step);
  inline double RawStep(const engine::TimeState& time) const;  // before the global time scale
  inline float ScaledStep(double step) const;

  // The global clock settings and the real-time steps of every component setting, worked out once
  // for a pass that advances many clocks in one frame; AdvanceClock(frame, step) gives the same
  // steps as AdvanceClock(step).
  struct FrameSteps {
    const engine::TimeState* time;
    bool paused;
    bool realTime;
    float steps[2][2];  // real-time steps by [unScaleTimeScale][isReceiveTimeScale]
    static FrameSteps Of(const engine::TimeState& time);
  };
  inline bool AdvanceClock(const FrameSteps& frame, float& step);
  // AdvanceClock(frame, step) without the wait timers' part.
  inline bool ClockStep(const FrameSteps& frame, float& step) const;

 private:
  struct WaitGuard;
  void AddWait(int64_t id, float seconds);
  void RemoveWait(int64_t id);

  // The timers' remaining seconds in one array, so the per-frame step is one pass over floats; made
  // with the first timer, so an animation without timers carries one pointer for them.
  struct WaitTimers {
    std::vector<float> remaining;
    std::vector<int64_t> ids;
    std::unordered_map<int64_t, size_t> index;
  };
  std::unique_ptr<WaitTimers> waits_;
  const engine::TimeState* time_ = nullptr;  // the clock of this component's engine
};

}  // namespace redoubt
