// Decodes a streamed clip while it plays. Opened on the frame loop (where it may allocate: its
// decoder's working memory and a window of decoded frames come from here), then owned by the
// mixer's thread until the voice lets it go; reading and seeking never allocate.
#pragma once

#include <cstdint>
#include <memory>

struct stb_vorbis;

namespace engine {

struct ClipData;

class ClipStream {
 public:
  static constexpr int kWindowFrames = 2048;

  // Null when the clip's data cannot be decoded.
  static std::unique_ptr<ClipStream> Open(const ClipData& clip);
  ~ClipStream();
  ClipStream(const ClipStream&) = delete;
  ClipStream& operator=(const ClipStream&) = delete;

  // `count` (at most kWindowFrames / 2) frames from `frame` on, interleaved; silence past the end.
  // The pointer stays valid until the next call.
  const float* Frames(int64_t frame, int count);

 private:
  ClipStream() = default;
  void Refill(int64_t frame);

  std::unique_ptr<char[]> memory_;
  std::unique_ptr<float[]> window_;
  stb_vorbis* decoder_ = nullptr;
  int channels_ = 1;
  int64_t windowStart_ = 0;  // frame of window_[0]
  int64_t windowFrames_ = 0;
  int64_t decoded_ = 0;      // the frame the decoder yields next
};

}  // namespace engine
