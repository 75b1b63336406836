#include "engine/audio/ClipStream.h"

#include <cstring>

#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

std::unique_ptr<ClipStream> ClipStream::Open(const ClipData& clip) {
  if (!clip.streamed()) return nullptr;
  std::unique_ptr<ClipStream> s(new ClipStream);
  s->channels_ = clip.channels;
  s->window_ = std::make_unique<float[]>(static_cast<size_t>(kWindowFrames * clip.channels));
  // Every allocation the decoder makes comes from this block, so that it never calls malloc on the
  // mixer's thread.
  size_t size = clip.decoderMemory;
  for (int attempt = 0; attempt < 3 && !s->decoder_; ++attempt, size *= 2) {
    s->memory_ = std::make_unique<char[]>(size);
    stb_vorbis_alloc alloc{s->memory_.get(), static_cast<int>(size)};
    int code = 0;
    s->decoder_ = stb_vorbis_open_memory(clip.encoded.data(), static_cast<int>(clip.encoded.size()), &code, &alloc);
  }
  if (!s->decoder_) return nullptr;
  return s;
}

ClipStream::~ClipStream() {
  if (decoder_) stb_vorbis_close(decoder_);
}

const float* ClipStream::Frames(int64_t frame, int count) {
  if (frame < windowStart_ || frame + count > windowStart_ + windowFrames_) Refill(frame);
  return window_.get() + (frame - windowStart_) * channels_;
}

void ClipStream::Refill(int64_t frame) {
  int64_t end = windowStart_ + windowFrames_;
  if (frame >= windowStart_ && frame <= end && end == decoded_) {
    int64_t keep = end - frame;  // frames already decoded that the new window starts with
    std::memmove(window_.get(), window_.get() + (frame - windowStart_) * channels_,
                 static_cast<size_t>(keep * channels_) * sizeof(float));
    windowFrames_ = keep;
  } else {
    if (frame != decoded_) stb_vorbis_seek(decoder_, static_cast<unsigned>(frame));
    decoded_ = frame;
    windowFrames_ = 0;
  }
  windowStart_ = frame;
  while (windowFrames_ < kWindowFrames) {
    float* at = window_.get() + windowFrames_ * channels_;
    int want = static_cast<int>(kWindowFrames - windowFrames_) * channels_;
    int got = stb_vorbis_get_samples_float_interleaved(decoder_, channels_, at, want);
    if (got <= 0) {  // the end: silence after it
      std::memset(at, 0, static_cast<size_t>(want) * sizeof(float));
      windowFrames_ = kWindowFrames;
      decoded_ = -1;  // the window no longer ends where the decoder is
      break;
    }
    windowFrames_ += got;
    decoded_ += got;
  }
}

}  // namespace engine
