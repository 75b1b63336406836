// Audio clips: sound as an asset, from Ogg Vorbis or WAV files in bundles and built-in resources.
//
// A clip's sound is `ClipData`, immutable once decoded and shared by the clip and every voice that
// plays it. Short clips are decoded once into float samples; Ogg Vorbis clips longer than
// kStreamAfterSeconds keep their encoded bytes and are decoded while they play, one decoder per voice
// (ClipStream). WAV clips are always held as samples. Mono and stereo only.
//
// Threads: decoding runs wherever the asset is loaded (the loading workers); the mixer's thread only
// reads ClipData and counts itself in `voiceRefs`, which lets the frame loop know when a clip it
// dropped is free to release.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bytes.h"
#include "engine/Object.h"

namespace engine {

struct ClipData {
  int channels = 1;
  int frequency = 48000;
  int64_t frames = 0;
  std::vector<float> pcm;  // interleaved samples; empty for a streamed clip
  Bytes encoded;           // the Ogg Vorbis file of a streamed clip
  size_t decoderMemory = 0;  // bytes of working memory one stream decoder needs
  mutable std::atomic<int> voiceRefs{0};  // voices and queued commands using it

  bool streamed() const { return !encoded.empty(); }
  double seconds() const { return frequency > 0 ? static_cast<double>(frames) / frequency : 0; }
};

class AudioClip : public Object {
  REDOUBT_CLASS(AudioClip, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::length, nullptr>("length");
    d.template property<&Self::samples, nullptr>("samples");
    d.template property<&Self::channels, nullptr>("channels");
    d.template property<&Self::frequency, nullptr>("frequency");
  }

  static constexpr double kStreamAfterSeconds = 10;

  AudioClip(std::string name, std::shared_ptr<const ClipData> data) : Object(std::move(name)), data_(std::move(data)) {}

  // A WAV or Ogg Vorbis file (told apart by its first bytes); null with `error` set when damaged.
  static std::shared_ptr<AudioClip> Decode(Bytes file, std::string name, std::string* error);
  // A clip of the given interleaved samples (generated sound).
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency);

  float length() const { return static_cast<float>(data_->seconds()); }
  long samples() const { return static_cast<long>(data_->frames); }
  int channels() const { return data_->channels; }
  int frequency() const { return data_->frequency; }
  bool streamed() const { return data_->streamed(); }
  const std::shared_ptr<const ClipData>& data() const { return data_; }

 private:
  std::shared_ptr<const ClipData> data_;
};

}  // namespace engine
