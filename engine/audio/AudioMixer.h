// The software mixer: every playing voice of every audio source, mixed in float into interleaved
// stereo at 48 kHz for the output device.
//
// Two sides meet here. The frame loop (AudioSource) sends commands — play, stop, seek, one-shots —
// through a bounded lock-free queue (a frame-side backlog holds what does not fit, so nothing is lost
// and nobody waits) and sets each source's volume, pitch and loop flag as atomics; the device's audio
// thread drains the queue at the start of each Mix and reports each source's playing flag and
// position back through atomics. The audio thread never
// allocates, frees or locks: clips stay alive through the frame side's references until no voice
// counts itself in them, and stream decoders go back to the frame loop to be freed (Update, an
// after-update hook of the engine).
//
// Each source has one main voice (Play) and shares a pool of one-shot voices (PlayOneShot, which
// overlap). Pitch resamples by linear interpolation, together with the clip's own rate; a volume
// change ramps over one block, so that steps do not click. While AudioListener's pause is set every
// voice is silent and holds its place.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class AudioDevice;
struct ClipData;

class AudioMixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kMaxSources = 256;
  static constexpr int kMaxOneShots = 64;
  static constexpr int kMaxStreams = 64;  // stream decoders alive at once

  // The engine's mixer (its slot, made on first use): the default device, and Update after every
  // frame's updates.
  AudioMixer();
  explicit AudioMixer(std::unique_ptr<AudioDevice> device);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // The current engine's mixer.
  static AudioMixer& Current();
  // The current engine's mixer if it has one.
  static AudioMixer* Find();

  // Stops the current device (its Stop returns once it no longer mixes), then starts this one.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice* device() const;

  // ---- Frame loop ----
  // A source slot, or -1 when all are taken.
  int AcquireSource();
  // Stops everything the source plays; the slot may be handed out again.
  void ReleaseSource(int source);
  // Plays `clip` on the source's main voice from `startSeconds`; false when it cannot (an empty clip,
  // too many streams).
  bool Play(int source, const std::shared_ptr<const ClipData>& clip, double startSeconds);
  // Stops the main voice and the source's one-shots.
  void Stop(int source);
  void Seek(int source, double seconds);
  // Takes effect at the audio thread's next block (a volume change ramps over it).
  void SetParams(int source, float volume, float pitch, bool loop);
  // An overlapping shot at the source's volume × `volumeScale` and pitch; dropped when every one-shot
  // voice is busy.
  void PlayOneShot(int source, const std::shared_ptr<const ClipData>& clip, float volumeScale);

  struct Status {
    bool playing = false;
    double time = 0;  // seconds into the clip
  };
  // The main voice as the audio thread last reported it, or as the frame loop's commands left it
  // when the audio thread has not taken them yet.
  Status status(int source) const;
  // Moves the backlog into the queue and frees what the audio thread let go.
  void Update();
  // Commands waiting for room in the queue.
  size_t backlog() const;

  // ---- Audio thread (the device's) ----
  // Fills `frames` interleaved stereo frames. Never allocates, frees or waits.
  void Mix(float* out, int frames);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<AudioDevice> device_;
};

}  // namespace engine
