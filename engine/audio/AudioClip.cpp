/*
 * Decodes WAV and Ogg Vorbis files into ClipData and wraps ready-made samples in the same way.
 * Decode picks a decoder by the first four bytes and lets it fill a fresh ClipData, which becomes
 * the const data of an AudioClip only on success, so a half-filled one is not handed out. Faults
 * travel back as false with a message, to which Decode adds the clip's name.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {
namespace {

// Assembled byte by byte, so `p` needs no alignment and the machine's byte order doesn't matter.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// RIFF/WAVE with integer PCM of 8, 16, 24 or 32 bits, or 32-bit float (plain or extensible format).
bool DecodeWav(ByteView file, ClipData& out, std::string* error) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file");
  int format = 0, bits = 0;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint8_t* chunk = file.data() + at;
    size_t size = Le32(chunk + 4);
    size_t body = at + 8;
    // The loop condition guarantees `body` is within the file, so the subtraction can't wrap,
    // whereas adding a huge `size` to an offset might. A data chunk claiming 4294967295 bytes with
    // 1000 left is cut to 1000.
    if (size > file.size() - body) {
      if (std::memcmp(chunk, "data", 4) != 0) return Fail(error, "a chunk runs past the end of the file");
      size = file.size() - body;  // writers that never went back to fill in the size
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return Fail(error, "short format chunk");
      const uint8_t* f = file.data() + body;
      format = Le16(f);
      out.channels = Le16(f + 2);
      out.frequency = static_cast<int>(Le32(f + 4));
      bits = Le16(f + 14);
      if (format == 0xFFFE && size >= 26) format = Le16(f + 24);  // extensible: the sub-format's tag
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = file.data() + body;
      dataSize = size;
    }
    // RIFF pads chunks to an even length without counting the pad byte: a size of 5 advances 6
    // bytes.
    at = body + size + (size & 1);
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!data) return Fail(error, "no data chunk");
  // Checked after all chunks are read and before the divisions by the channel count below.
  if (out.channels < 1 || out.channels > 2) return Fail(error, std::to_string(out.channels) + " channels (mono and stereo are supported)");
  if (out.frequency < 1000 || out.frequency > 384000) return Fail(error, "sample rate " + std::to_string(out.frequency));
  bool isFloat = format == 3 && bits == 32;
  if (!isFloat && !(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)))
    return Fail(error, "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits");
  size_t bytesPerSample = static_cast<size_t>(bits / 8);
  // Dividing before multiplying drops an incomplete last frame. For 16-bit stereo, 4103 bytes make
  // 2051 samples, then 1025 frames, so 2050 samples are kept.
  size_t count = dataSize / bytesPerSample / static_cast<size_t>(out.channels) * static_cast<size_t>(out.channels);
  out.frames = static_cast<int64_t>(count / static_cast<size_t>(out.channels));
  out.pcm.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPerSample;
    float v = 0;
    switch (bits) {
      // 8-bit WAV samples are unsigned around 128, so 0 becomes -1 and 255 becomes 0.992; the
      // wider integer formats are signed.
      case 8: v = (static_cast<float>(s[0]) - 128.f) / 128.f; break;
      case 16: v = static_cast<float>(static_cast<int16_t>(Le16(s))) / 32768.f; break;
      // The three bytes fill the top of a 32-bit word, and shifting down by 8 extends the sign: ff
      // ff ff becomes -1, not 16777215.
      case 24: v = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(s[0] << 8 | s[1] << 16 | s[2] << 24)) >> 8) / 8388608.f; break;
      case 32:
        if (isFloat) {
          uint32_t u = Le32(s);
          std::memcpy(&v, &u, 4);
        } else {
          v = static_cast<float>(static_cast<double>(static_cast<int32_t>(Le32(s))) / 2147483648.0);
        }
        break;
    }
    out.pcm[i] = v;
  }
  return true;
}

std::string VorbisError(int code) { return "not a readable Ogg Vorbis file (decoder error " + std::to_string(code) + ")"; }

bool DecodeVorbis(Bytes& file, ClipData& out, std::string* error) {
  // The decoder takes the length as an int.
  if (file.size() > static_cast<size_t>(INT32_MAX)) return Fail(error, "file too large");
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(file.data(), static_cast<int>(file.size()), &code, nullptr);
  if (!v) return Fail(error, VorbisError(code));
  stb_vorbis_info info = stb_vorbis_get_info(v);
  out.channels = info.channels;
  out.frequency = static_cast<int>(info.sample_rate);
  out.frames = stb_vorbis_stream_length_in_samples(v);
  // Read from the opened decoder, since the need depends on the file's own setup.
  out.decoderMemory = info.setup_memory_required + info.setup_temp_memory_required + info.temp_memory_required + 4096;
  bool ok = true;
  if (out.channels < 1 || out.channels > 2) {
    ok = Fail(error, std::to_string(out.channels) + " channels (mono and stereo are supported)");
  } else if (out.frames <= 0) {
    ok = Fail(error, "no samples");
  } else if (out.seconds() <= AudioClip::kStreamAfterSeconds) {
    out.pcm.resize(static_cast<size_t>(out.frames) * static_cast<size_t>(out.channels));
    int got = 0;
    for (int64_t at = 0; at < out.frames; at += got) {
      size_t left = static_cast<size_t>(out.frames - at) * static_cast<size_t>(out.channels);
      // The buffer size is passed in floats but the result counts frames, so `at` moves in frames.
      // The cap of 1048576 floats, 524288 stereo frames, also keeps the size within an int.
      got = stb_vorbis_get_samples_float_interleaved(v, out.channels, out.pcm.data() + at * out.channels,
                                                     static_cast<int>(std::min<size_t>(left, 1 << 20)));
      if (got <= 0) {
        out.frames = at;  // a stream shorter than its last page says
        out.pcm.resize(static_cast<size_t>(at) * static_cast<size_t>(out.channels));
        break;
      }
    }
    if (out.frames == 0) ok = Fail(error, "no samples");
  } else {
    // A non-empty `encoded` is what makes streamed() true; `pcm` stays empty.
    out.encoded = std::move(file);
  }
  // Each path after a successful open must get here to free the decoder, which is why the failures
  // above set `ok` instead of returning.
  stb_vorbis_close(v);
  return ok;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(Bytes file, std::string name, std::string* error) {
  auto data = std::make_shared<ClipData>();
  std::string problem;
  // Anything not starting with "OggS", even a file under four bytes, goes to DecodeWav and is
  // refused there as not a WAV file.
  bool ok = file.size() >= 4 && std::memcmp(file.data(), "OggS", 4) == 0 ? DecodeVorbis(file, *data, &problem)
                                                                          : DecodeWav(file, *data, &problem);
  if (!ok) {
    if (error) *error = "audio clip '" + name + "': " + problem;
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(data));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency) {
  auto data = std::make_shared<ClipData>();
  data->channels = channels;
  data->frequency = frequency;
  // `channels` must not be 0. Frames round down, so samples left over from an incomplete frame
  // aren't counted.
  data->frames = static_cast<int64_t>(interleaved.size()) / channels;
  data->pcm = std::move(interleaved);
  return std::make_shared<AudioClip>(std::move(name), std::move(data));
}

}  // namespace engine
