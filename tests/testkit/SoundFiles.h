// Sounds made at test time: tones, the WAV and Ogg Vorbis files that hold them, and measurements of
// what the mixer produced (levels and pitch over a stretch of interleaved stereo).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Bytes.h"

namespace testkit {

// A sine of `hz` at `amplitude`, interleaved over `channels` (every channel the same).
std::vector<float> Tone(double hz, double seconds, int rate, int channels = 1, float amplitude = 0.5f);
// A WAV file of interleaved samples: integer PCM of 8, 16, 24 or 32 bits, or 32-bit float (bits 0).
engine::Bytes WavFile(const std::vector<float>& interleaved, int channels, int rate, int bits = 16);
// An Ogg Vorbis file of interleaved samples (libvorbisenc, variable bit rate at `quality`).
engine::Bytes OggFile(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.4f);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo over [from, from + frames).
double Rms(const std::vector<float>& stereo, int64_t from, int64_t frames, int channel = 0);
// The frequency of a tone in one channel, from its rising zero crossings over the stretch.
double ToneFrequency(const std::vector<float>& stereo, int64_t from, int64_t frames, int rate, int channel = 0);
// The first frame at or after `from` whose left sample's magnitude exceeds `threshold`, or -1.
int64_t FirstSound(const std::vector<float>& stereo, int64_t from = 0, float threshold = 1e-3f);

}  // namespace testkit
