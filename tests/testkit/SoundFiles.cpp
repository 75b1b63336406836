/*
 * Makes test sounds in memory and measures sound buffers. Tone produces interleaved float samples,
 * which WavFile and OggFile turn into complete file images, so a test can feed a decoder without
 * fixture files. Rms, ToneFrequency and FirstSound take the other direction and read interleaved
 * stereo, where frame i has its left sample at 2i and its right one at 2i + 1. Positions and
 * lengths there count frames, not samples, and no state is kept between calls.
 */
#include "tests/testkit/SoundFiles.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace testkit {

std::vector<float> Tone(double hz, double seconds, int rate, int channels, float amplitude) {
  // Adding 0.5 rounds to the nearest frame: 0.5 s at 11025 Hz is 5512.5 and becomes 5513 frames.
  auto frames = static_cast<size_t>(seconds * rate + 0.5);
  std::vector<float> out(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
  }
  return out;
}

namespace {
// Writes the low `bytes` bytes, least significant first, as WAV requires: 0x0102 in two bytes
// becomes 02 01.
void Put(engine::Bytes& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 misreads a range insert into the growing vector as an overflow.
void Put(engine::Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

engine::Bytes WavFile(const std::vector<float>& samples, int channels, int rate, int bits) {
  // Here 0 stands for 32-bit float, so it takes four bytes a sample; 24 bits take three.
  int sampleBytes = bits == 0 ? 4 : bits / 8;
  auto dataSize = static_cast<uint32_t>(samples.size() * static_cast<size_t>(sampleBytes));
  engine::Bytes b;
  Put(b, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  Put(b, 36 + dataSize, 4);
  Put(b, "WAVE");
  Put(b, "fmt ");
  Put(b, 16, 4);
  // Format tag 3 is IEEE float, 1 is integer PCM.
  Put(b, bits == 0 ? 3 : 1, 2);
  Put(b, static_cast<uint32_t>(channels), 2);
  Put(b, static_cast<uint32_t>(rate), 4);
  Put(b, static_cast<uint32_t>(rate * channels * sampleBytes), 4);
  Put(b, static_cast<uint32_t>(channels * sampleBytes), 2);
  Put(b, static_cast<uint32_t>(bits == 0 ? 32 : bits), 2);
  Put(b, "data");
  Put(b, dataSize, 4);
  for (float s : samples) {
    double v = std::clamp(static_cast<double>(s), -1.0, 1.0);
    switch (bits) {
      // Float samples are stored bit for bit and unclamped, so values beyond 1 survive.
      case 0: {
        uint32_t u;
        std::memcpy(&u, &s, 4);
        Put(b, u, 4);
        break;
      }
      // 8-bit WAV is unsigned around 128: -1, 0 and 1 become 1, 128 and 255.
      case 8: Put(b, static_cast<uint32_t>(std::lround(v * 127 + 128)), 1); break;
      default: {
        // For 16 bits the scale is 32767, so -1 becomes -32767 and the range is symmetrical. Put
        // then keeps the low bytes of the two's complement value.
        double scale = std::ldexp(1.0, bits - 1) - 1;
        Put(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * scale))), sampleBytes);
      }
    }
  }
  return b;
}

engine::Bytes OggFile(const std::vector<float>& samples, int channels, int rate, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) throw std::runtime_error("vorbis_encode_init_vbr failed");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20);
  engine::Bytes out;
  ogg_page page;
  auto write = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  // Vorbis needs its three header packets first and in this order. The flush ends their page, so
  // that audio starts on a fresh one.
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &page)) write();
  // Moves what the encoder has ready through analysis and bitrate management into packets, and
  // writes the pages that are full. It has to run after each vorbis_analysis_wrote, or finished
  // blocks would pile up.
  auto drain = [&] {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) write();
      }
    }
  };
  // A trailing incomplete frame is dropped.
  size_t frames = samples.size() / static_cast<size_t>(channels);
  for (size_t at = 0; at < frames; at += 1024) {
    int n = static_cast<int>(std::min<size_t>(1024, frames - at));
    float** buffer = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + static_cast<size_t>(i)) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
    vorbis_analysis_wrote(&vd, n);
    drain();
  }
  // Zero samples mark the end of the stream, which releases the last blocks; the flush after them
  // writes the page that is still partly filled.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &page)) write();
  // Cleared in reverse order of dependence: the block and the encoder state refer to vi, so it
  // goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Stops at the end of the buffer and averages over the frames it really read, giving 0 when there
// are none. A sine of amplitude 0.5 measures about 0.354 over whole periods.
double Rms(const std::vector<float>& stereo, int64_t from, int64_t frames, int channel) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = from; i < from + frames && 2 * i + 1 < static_cast<int64_t>(stereo.size()); ++i, ++n) {
    double v = stereo[static_cast<size_t>(2 * i + channel)];
    sum += v * v;
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// The first rising crossing only starts the count, so `rises` is the number of whole periods up to
// the last one. Crossings at frames 100, 200 and 300 at 48000 Hz give 2 * 48000 / 200 = 480 Hz.
// Fewer than two crossings give 0.
double ToneFrequency(const std::vector<float>& stereo, int64_t from, int64_t frames, int rate, int channel) {
  int64_t first = -1, last = -1, rises = 0;
  for (int64_t i = from + 1; i < from + frames && 2 * i + 1 < static_cast<int64_t>(stereo.size()); ++i) {
    float a = stereo[static_cast<size_t>(2 * (i - 1) + channel)], b = stereo[static_cast<size_t>(2 * i + channel)];
    if (a < 0 && b >= 0) {
      if (first < 0) first = i;
      else ++rises;
      last = i;
    }
  }
  if (rises == 0) return 0;
  return static_cast<double>(rises) * rate / static_cast<double>(last - first);
}

int64_t FirstSound(const std::vector<float>& stereo, int64_t from, float threshold) {
  for (int64_t i = from; 2 * i < static_cast<int64_t>(stereo.size()); ++i)
    if (std::fabs(stereo[static_cast<size_t>(2 * i)]) > threshold) return i;
  return -1;
}

}  // namespace testkit
