/*
 * Turns frame-loop requests into commands, applies them on the audio thread at the start of a mix,
 * then adds the live voices into the output. A request that changes a source's main voice takes
 * the source's next serial and records the expected state on the frame side; once the audio thread
 * has reported that serial, its report replaces the expectation. A clip or stream travels with its
 * command into a voice and comes back through a reference count or a return queue, which Update
 * collects. The device must have stopped before this state is destroyed.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/AudioListener.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/ClipStream.h"
#include "engine/audio/SpscRing.h"

namespace engine {
namespace {

constexpr int kBlock = 256;  // frames per mixing block: volume ramps and status reports

enum class Op : uint8_t { Play, Stop, Seek, OneShot, Release };

struct Command {
  Op op = Op::Stop;
  int source = 0;
  uint32_t serial = 0;
  const ClipData* clip = nullptr;  // counted in its voiceRefs while the command is queued
  ClipStream* stream = nullptr;    // owned by the command, then by the voice
  double seconds = 0;
  float volume = 1;  // a one-shot's factor
};

// A voice is free when clip is null. A fractional pos lies between two frames: 10.25 is a quarter
// of the way from frame 10 to frame 11.
struct Voice {
  const ClipData* clip = nullptr;
  ClipStream* stream = nullptr;
  double pos = 0;    // in the clip's frames
  float gain = 0;    // reached at the end of the last block
  float scale = 1;   // a one-shot's own factor
  int source = -1;
  float edge[4] = {};  // the last frame and the one after it, for interpolation at the clip's end
};

// A source's settings are state rather than events: the frame loop writes the latest, the audio
// thread reads them at each block, so no change waits in the queue.
struct SourceParams {
  std::atomic<float> volume{1};
  std::atomic<float> pitch{1};
  std::atomic<bool> loop{false};
};

struct SourceReport {
  std::atomic<uint32_t> serial{0};
  std::atomic<bool> playing{false};
  std::atomic<double> time{0};
};

// What the frame loop expects of a source; status answers from it until the audio thread has
// caught up with serial.
struct FrameSideSource {
  bool used = false;
  uint32_t serial = 0;  // of the last command sent
  bool playing = false;
  double time = 0;
};

}  // namespace

struct AudioMixer::Impl {
  // ---- shared ----
  SpscRing<Command, 4096> commands;
  SpscRing<ClipStream*, 128> finishedStreams;  // more than kMaxStreams: never full
  SourceReport reports[kMaxSources];
  SourceParams params[kMaxSources];

  // ---- audio thread ----
  Voice main[kMaxSources];
  Voice shots[kMaxOneShots];

  // ---- frame loop ----
  FrameSideSource sources[kMaxSources];
  std::vector<int> freeSources;
  std::vector<Command> backlog;
  // One reference per clip, however many voices play it; the commands and voices themselves hold
  // bare pointers.
  std::unordered_map<const ClipData*, std::shared_ptr<const ClipData>> retained;
  int liveStreams = 0;

  Impl() {
    for (int i = kMaxSources - 1; i >= 0; --i) freeSources.push_back(i);
    // An atomic that fell back to a lock could make the audio thread wait for the frame loop.
    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free);
  }

  ~Impl() {  // the device has stopped: nothing mixes any more
    // A stream is in one place at a time: a queued command, the backlog, a voice or
    // finishedStreams. Going through all of them deletes it once.
    Command c;
    while (commands.Pop(c)) delete c.stream;
    for (Command& b : backlog) delete b.stream;
    for (Voice& v : main) delete v.stream;
    for (Voice& v : shots) delete v.stream;
    ClipStream* s = nullptr;
    while (finishedStreams.Pop(s)) delete s;
  }

  // ---- frame loop ----
  void Send(Command c) {
    // Counted before the push, because the audio thread may take the command and drop its voice at
    // once; the decrement must not come first.
    if (c.clip) {
      c.clip->voiceRefs.fetch_add(1, std::memory_order_relaxed);
    }
    // Older commands go first. While some are left in the backlog the new one joins its end, even
    // if the queue has room by now, or a Stop could overtake the Play before it.
    if (!backlog.empty()) Flush();
    if (!backlog.empty() || !commands.Push(c)) backlog.push_back(c);
  }

  uint32_t NextSerial(int source) { return ++sources[source].serial; }

  // Makes a clip ready to be sent; false leaves nothing to undo. The stream stays null for a clip
  // held as samples; otherwise the caller must pass it on in a command, which then owns it. The
  // clip's count is raised in Send, not here, so Collect must not run in between.
  bool Retain(const std::shared_ptr<const ClipData>& clip, ClipStream** stream) {
    *stream = nullptr;
    if (!clip || clip->frames <= 0) return false;
    if (clip->streamed()) {
      if (liveStreams >= kMaxStreams) {
        Log::Warning("audio: too many streamed clips play at once; one is not started");
        return false;
      }
      auto opened = ClipStream::Open(*clip);
      if (!opened) {
        Log::Error("audio: a streamed clip could not be decoded");
        return false;
      }
      *stream = opened.release();
      ++liveStreams;
    }
    retained.try_emplace(clip.get(), clip);
    return true;
  }

  void Flush() {
    size_t sent = 0;
    while (sent < backlog.size() && commands.Push(backlog[sent])) ++sent;
    backlog.erase(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(sent));
  }

  void Collect() {
    ClipStream* s = nullptr;
    while (finishedStreams.Pop(s)) {
      delete s;
      --liveStreams;
    }
    // The acquire pairs with the release in Drop, so a voice's last reads of the clip are over
    // before its samples can be freed. Queued commands count too, which keeps a clip that has not
    // started yet.
    for (auto it = retained.begin(); it != retained.end();)
      it = it->first->voiceRefs.load(std::memory_order_acquire) == 0 ? retained.erase(it) : std::next(it);
  }

  // ---- audio thread ----
  void Drop(Voice& v) {
    // Works on an empty voice too, so callers need not check. Nothing is freed here: the stream is
    // handed over and the count lowered, and Collect does the rest on the frame loop.
    if (v.stream) finishedStreams.Push(v.stream);
    if (v.clip) v.clip->voiceRefs.fetch_sub(1, std::memory_order_release);
    v.clip = nullptr;
    v.stream = nullptr;
    v.source = -1;
  }

  void Start(Voice& v, const Command& c, float scale) {
    v.clip = c.clip;
    v.stream = c.stream;
    v.source = c.source;
    v.scale = scale;
    // Held to the last frame, so a start past the end plays that frame and ends: 2 s into a
    // 48000-frame clip at 48000 Hz gives 47999, not 96000.
    v.pos = std::clamp(c.seconds * c.clip->frequency, 0.0, static_cast<double>(c.clip->frames - 1));
    v.gain = params[c.source].volume.load(std::memory_order_relaxed) * scale;  // a start is not ramped: its onset stays sharp
  }

  void StopSource(int source, bool andShots) {
    Drop(main[source]);
    if (andShots)
      for (Voice& v : shots)
        if (v.source == source) Drop(v);
  }

  void Apply(const Command& c) {
    int s = c.source;
    switch (c.op) {
      case Op::Play:
        // Replaces the main voice but leaves the source's one-shots playing. Restarting the same
        // clip cannot bring its count to zero, since the command still holds one, which passes to
        // the voice in Start.
        Drop(main[s]);
        Start(main[s], c, 1);
        break;
      case Op::Stop:
        StopSource(s, true);
        break;
      case Op::Release:
        StopSource(s, true);
        break;
      case Op::Seek:
        // A voice that has ended ignores the seek; the report below then corrects the frame side,
        // which may have expected it to be playing.
        if (Voice& v = main[s]; v.clip)
          v.pos = std::clamp(c.seconds * v.clip->frequency, 0.0, static_cast<double>(v.clip->frames - 1));
        break;
      case Op::OneShot: {
        auto free = std::find_if(std::begin(shots), std::end(shots), [](const Voice& v) { return !v.clip; });
        // Lets Drop return the clip count and stream of a command that found no voice.
        Voice scratch;
        if (free == std::end(shots)) {  // every shot voice busy: this one is dropped
          scratch.clip = c.clip;
          scratch.stream = c.stream;
          Drop(scratch);
        } else {
          Start(*free, c, c.volume);
        }
        // Skips the report: a one-shot's serial is 0, and storing it would break the match that
        // status looks for.
        return;
      }
    }
    Report(s);
    // Stored last and with release order, so that whoever reads this serial also sees the values
    // Report has just written.
    reports[s].serial.store(c.serial, std::memory_order_release);
  }

  void Report(int s) {
    const Voice& v = main[s];
    reports[s].playing.store(v.clip != nullptr, std::memory_order_relaxed);
    reports[s].time.store(v.clip ? v.pos / v.clip->frequency : 0, std::memory_order_relaxed);
  }

  // Frames i and i + 1 of the voice's clip (the one after the last is the first again when looping,
  // else silence).
  const float* FramePair(Voice& v, int64_t i, bool loop) {
    const ClipData& c = *v.clip;
    if (v.stream) return v.stream->Frames(i, 2);
    int ch = c.channels;
    // Inside the clip the pair is read in place. At the last frame it is built in edge instead: a
    // mono 0.5 in a clip that begins with 0.1 gives {0.5, 0.1} when looping and {0.5, 0}
    // otherwise.
    if (i + 1 < c.frames) return c.pcm.data() + i * ch;
    for (int k = 0; k < ch; ++k) {
      v.edge[k] = c.pcm[static_cast<size_t>(i * ch + k)];
      v.edge[ch + k] = loop ? c.pcm[static_cast<size_t>(k)] : 0.f;
    }
    return v.edge;
  }

  // Adds `run` interpolated frames of a voice held as samples into out[k...], every frame's
  // neighbour inside the clip; returns the next k.
  static int Interpolate(Voice& v, float* out, int k, int run, double step, float g, float dg) {
    const float* pcm = v.clip->pcm.data();
    double pos = v.pos;
    if (v.clip->channels == 2) {
      for (int end = k + run; k < end; ++k, pos += step) {
        auto i = static_cast<int64_t>(pos);
        float f = static_cast<float>(pos - static_cast<double>(i));
        const float* a = pcm + 2 * i;
        // k counts from the block's start, not the run's, so that several runs continue one ramp.
        float gk = g + dg * static_cast<float>(k + 1);
        out[2 * k] += (a[0] + (a[2] - a[0]) * f) * gk;
        out[2 * k + 1] += (a[1] + (a[3] - a[1]) * f) * gk;
      }
    } else {
      for (int end = k + run; k < end; ++k, pos += step) {
        auto i = static_cast<int64_t>(pos);
        float f = static_cast<float>(pos - static_cast<double>(i));
        float x = (pcm[i] + (pcm[i + 1] - pcm[i]) * f) * (g + dg * static_cast<float>(k + 1));
        out[2 * k] += x;
        out[2 * k + 1] += x;
      }
    }
    v.pos = pos;
    return k;
  }

  // Adds `n` frames of the voice into `out`; false when the voice has ended.
  bool MixVoice(Voice& v, float* out, int n, bool oneShot) {
    const SourceParams& p = params[v.source];
    const ClipData& c = *v.clip;
    // A one-shot ignores its source's loop flag, or it would hold its pool voice until stopped.
    const bool loop = !oneShot && p.loop.load(std::memory_order_relaxed);
    // Clip frames per output frame: a 44100 Hz clip gives 0.91875 at pitch 1 and 1.8375 at pitch
    // 2.
    const double step = static_cast<double>(p.pitch.load(std::memory_order_relaxed)) * c.frequency / kSampleRate;
    const float target = p.volume.load(std::memory_order_relaxed) * v.scale;
    float g = v.gain;
    // From 0.5 to 1 over 256 frames dg is 1/512. Frame k gets g + dg * (k + 1), so the first has
    // about 0.502 and the last reaches 1, where the next block starts.
    const float dg = (target - g) / static_cast<float>(n);
    v.gain = target;
    if (step <= 0) return true;  // a pitch of zero holds the voice where it is
    const double frames = static_cast<double>(c.frames);
    int k = 0;
    if (step == 1.0 && !v.stream && v.pos == std::floor(v.pos)) {
      // The common case: the clip at the output's rate, no interpolation.
      while (k < n) {
        int64_t i = static_cast<int64_t>(v.pos);
        int run = static_cast<int>(std::min<int64_t>(n - k, c.frames - i));
        const float* src = c.pcm.data() + i * c.channels;
        float* dst = out + 2 * k;
        if (dg == 0) {  // a steady volume: a plain scaled sum
          if (c.channels == 2) {
            for (int j = 0; j < 2 * run; ++j) dst[j] += src[j] * g;
          } else {
            for (int j = 0; j < run; ++j) {
              dst[2 * j] += src[j] * g;
              dst[2 * j + 1] += src[j] * g;
            }
          }
        } else if (c.channels == 2) {
          for (int j = 0; j < run; ++j) {
            float gj = g + dg * static_cast<float>(k + j + 1);
            dst[2 * j] += src[2 * j] * gj;
            dst[2 * j + 1] += src[2 * j + 1] * gj;
          }
        } else {
          for (int j = 0; j < run; ++j) {
            float gj = g + dg * static_cast<float>(k + j + 1);
            dst[2 * j] += src[j] * gj;
            dst[2 * j + 1] += src[j] * gj;
          }
        }
        k += run;
        v.pos += run;
        if (v.pos >= frames) {
          if (!loop) return false;
          v.pos = 0;
        }
      }
      return true;
    }
    for (; k < n; ++k) {
      if (v.pos >= frames) {
        if (!loop) return false;
        // The overshoot is kept so that a loop does not drift: position 100.5 in a 100-frame clip
        // goes on at 0.5.
        v.pos = std::fmod(v.pos, frames);
      }
      if (!v.stream) {
        // The frames whose neighbour lies inside the clip: a tight loop without the edge's checks.
        int run = static_cast<int>(std::min<double>(n - k, std::floor((frames - 1 - v.pos) / step)));
        // With 100 frames, pos 90.5 and step 2, floor(8.5 / 2) gives 4 frames in one go. On the
        // clip's last frame run is 0 or less and the code below mixes a single frame. The - 1
        // makes up for the loop's own ++k.
        if (run > 0) {
          k = Interpolate(v, out, k, run, step, g, dg) - 1;
          continue;
        }
      }
      int64_t i = static_cast<int64_t>(v.pos);
      float f = static_cast<float>(v.pos - static_cast<double>(i));
      const float* a = FramePair(v, i, loop);
      float l, r;
      if (c.channels == 2) {
        l = a[0] + (a[2] - a[0]) * f;
        r = a[1] + (a[3] - a[1]) * f;
      } else {
        l = r = a[0] + (a[1] - a[0]) * f;
      }
      float gk = g + dg * static_cast<float>(k + 1);
      out[2 * k] += l * gk;
      out[2 * k + 1] += r * gk;
      v.pos += step;
    }
    // An end that falls on the block's edge is caught here, so the voice is freed now and not a
    // block later.
    if (v.pos >= frames && !loop) return false;
    return true;
  }

  void Mix(float* out, int frames) {
    Command c;
    while (commands.Pop(c)) Apply(c);
    // Voices add to what is there, so the buffer has to start at zero.
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * kChannels, 0.f);
    // Commands have been applied by now: a Stop or Seek takes effect and is reported during a
    // pause, though no voice moves.
    if (AudioListener::pause()) return;
    for (int at = 0; at < frames; at += kBlock) {
      int n = std::min(kBlock, frames - at);
      float* block = out + at * kChannels;
      for (int s = 0; s < kMaxSources; ++s) {
        Voice& v = main[s];
        if (!v.clip) continue;
        if (!MixVoice(v, block, n, false)) Drop(v);
      }
      for (Voice& v : shots)
        if (v.clip && !MixVoice(v, block, n, true)) Drop(v);
    }
    // A voice that ended in this mix is empty while its report still says playing. The second test
    // publishes that end once, after which the idle source is skipped.
    for (int s = 0; s < kMaxSources; ++s)
      if (main[s].clip || reports[s].playing.load(std::memory_order_relaxed)) Report(s);
  }
};

// impl_ is built first because a started device may call Mix at once from its own thread.
AudioMixer::AudioMixer(std::unique_ptr<AudioDevice> device) : impl_(std::make_unique<Impl>()) {
  SetDevice(std::move(device));
}

AudioMixer::~AudioMixer() {
  if (device_) device_->Stop();
}

// Registers the Update hook, which the other constructor does not: a mixer made with an explicit
// device needs its owner to call Update, or finished streams stay allocated and count towards
// kMaxStreams.
AudioMixer::AudioMixer() : AudioMixer(MakeDefaultAudioDevice()) {
  Engine::Current().AddAfterUpdateHook([this] { Update(); });
}

AudioMixer& AudioMixer::Current() { return PerEngine<AudioMixer>(); }

AudioMixer* AudioMixer::Find() {
  Engine* e = Engine::TryCurrent();
  return e ? e->FindSlot<AudioMixer>() : nullptr;
}

void AudioMixer::SetDevice(std::unique_ptr<AudioDevice> device) {
  if (device_) device_->Stop();
  device_ = std::move(device);
  if (device_) device_->Start(*this);
}

AudioDevice* AudioMixer::device() const { return device_.get(); }

int AudioMixer::AcquireSource() {
  if (impl_->freeSources.empty()) {
    Log::Warning("audio: every audio source slot is taken; this source stays silent");
    return -1;
  }
  int s = impl_->freeSources.back();
  impl_->freeSources.pop_back();
  impl_->sources[s].used = true;
  impl_->sources[s].playing = false;
  impl_->sources[s].time = 0;
  return s;
}

void AudioMixer::ReleaseSource(int source) {
  // A second release is ignored, or the slot would be on the free list twice and go to two owners.
  if (source < 0 || !impl_->sources[source].used) return;
  impl_->Send({.op = Op::Release, .source = source, .serial = impl_->NextSerial(source)});
  impl_->sources[source].used = false;
  // The slot can be reused at once: its serial runs on across owners, and the Release is ahead of
  // the next owner's commands.
  impl_->freeSources.push_back(source);
}

bool AudioMixer::Play(int source, const std::shared_ptr<const ClipData>& clip, double startSeconds) {
  if (source < 0) return false;
  ClipStream* stream = nullptr;
  // Comes before the serial advances, so a refused clip leaves whatever the source plays
  // untouched.
  if (!impl_->Retain(clip, &stream)) return false;
  auto& f = impl_->sources[source];
  impl_->Send({.op = Op::Play, .source = source, .serial = impl_->NextSerial(source), .clip = clip.get(), .stream = stream,
               .seconds = startSeconds});
  f.playing = true;
  f.time = std::clamp(startSeconds, 0.0, clip->seconds());
  return true;
}

void AudioMixer::Stop(int source) {
  if (source < 0) return;
  impl_->Send({.op = Op::Stop, .source = source, .serial = impl_->NextSerial(source)});
  impl_->sources[source].playing = false;
  impl_->sources[source].time = 0;
}

void AudioMixer::Seek(int source, double seconds) {
  if (source < 0) return;
  // Read before the new serial is taken: after that, status would answer from the frame side's
  // last expectation, which may still say playing for a clip that has ended.
  Status now = status(source);
  impl_->Send({.op = Op::Seek, .source = source, .serial = impl_->NextSerial(source), .seconds = seconds});
  impl_->sources[source].playing = now.playing;
  impl_->sources[source].time = now.playing ? std::max(0.0, seconds) : 0;
}

void AudioMixer::SetParams(int source, float volume, float pitch, bool loop) {
  if (source < 0) return;
  SourceParams& p = impl_->params[source];
  p.volume.store(volume, std::memory_order_relaxed);
  p.pitch.store(pitch, std::memory_order_relaxed);
  p.loop.store(loop, std::memory_order_relaxed);
}

void AudioMixer::PlayOneShot(int source, const std::shared_ptr<const ClipData>& clip, float volumeScale) {
  if (source < 0) return;
  ClipStream* stream = nullptr;
  if (!impl_->Retain(clip, &stream)) return;
  impl_->Send({.op = Op::OneShot, .source = source, .clip = clip.get(), .stream = stream, .volume = volumeScale});
}

AudioMixer::Status AudioMixer::status(int source) const {
  if (source < 0) return {};
  const auto& f = impl_->sources[source];
  const auto& r = impl_->reports[source];
  // Different serials mean a command is still on its way and the report describes the state before
  // it: after a Play with serial 6, a report for 5 could still say stopped.
  if (r.serial.load(std::memory_order_acquire) != f.serial) return {f.playing, f.time};
  return {r.playing.load(std::memory_order_relaxed), r.time.load(std::memory_order_relaxed)};
}

void AudioMixer::Update() {
  impl_->Flush();
  impl_->Collect();
}

size_t AudioMixer::backlog() const { return impl_->backlog.size(); }

void AudioMixer::Mix(float* out, int frames) { impl_->Mix(out, frames); }

}  // namespace engine
