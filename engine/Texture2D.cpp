/*
 * Decodes PNG and JPEG into bottom-up RGBA8 pixels, lets callers edit them and encodes them back.
 * Both decoders deliver the top row first, so DecodeAny flips the rows once and the encoders
 * reverse them again while writing. Loading works on local buffers and touches the texture only
 * after success. Pixel writes leave no mark by themselves: the writer follows them with Apply or
 * ApplyRegion, and TakeChanges hands those marks over and resets them.
 */
#include "engine/Texture2D.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace engine {
namespace {

bool IsPng(ByteView b) {
  static constexpr uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return b.size() >= 8 && std::memcmp(b.data(), kSig, 8) == 0;
}
bool IsJpeg(ByteView b) { return b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff; }

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Both decoders ask this after reading the header and before allocating pixels. At the limit,
// 16384 x 16384 x 4 bytes is 1 GiB, so the buffer size is bounded.
bool SizeAllowed(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= Texture2D::kMaxSide && h <= Texture2D::kMaxSide;
}

// Decoded rows arrive top row first; textures keep the bottom row first.
void FlipRows(Bytes& pixels, int width, int height) {
  size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(stride);
  // The indices meet in the middle: with height 5, rows 0 and 4 then 1 and 3 swap, and row 2
  // stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = pixels.data() + static_cast<size_t>(top) * stride;
    uint8_t* b = pixels.data() + static_cast<size_t>(bottom) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

bool DecodePng(ByteView in, Bytes& out, int& width, int& height, std::string* error) {
  png_image image;
  // libpng's simplified API expects a zeroed structure with its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, in.data(), in.size())) {
    SetError(error, std::string("PNG: ") + image.message);
    return false;
  }
  // Only the header has been read so far. Leaving here skips finish_read, so the reader's state
  // has to be freed by hand.
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    SetError(error, "PNG: picture size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                        " is out of range");
    return false;
  }
  // Choosing the format before finish_read makes libpng convert grey, palette and 16-bit pictures
  // to four bytes per pixel. PNG_IMAGE_SIZE depends on it too, so it must come first.
  image.format = PNG_FORMAT_RGBA;
  out.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    SetError(error, std::string("PNG: ") + image.message);
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

// The manager must stay the first member: libjpeg hands back a pointer to it, which JpegFail casts
// to the whole structure.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// An error_exit handler must not return to libjpeg, and the default one ends the process. This one
// keeps the message, then jumps back into DecodeJpegRaw.
void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}
// Drops warnings and traces, so damage that libjpeg can work around does not fail the decode.
void JpegQuiet(j_common_ptr, int) {}

// Plain C state only between setjmp and longjmp: nothing with a destructor lives in this frame.
bool DecodeJpegRaw(ByteView in, uint8_t** rgb, int* width, int* height, char* message) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegQuiet;
  *rgb = nullptr;
  // Must be set before the first libjpeg call that can fail. A failure lands here with a nonzero
  // result. The pixel buffer is reached through the caller's pointer, not a local, so its value is
  // still defined after the jump and can be freed.
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_decompress(&info);
    std::free(*rgb);
    *rgb = nullptr;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, in.data(), static_cast<unsigned long>(in.size()));
  jpeg_read_header(&info, TRUE);
  if (!SizeAllowed(info.image_width, info.image_height)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "picture size %ux%u is out of range", info.image_width, info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Takes effect only between reading the header and starting decompression; three bytes per pixel
  // are assumed from here on.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  size_t stride = static_cast<size_t>(info.output_width) * 3;
  *rgb = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
  if (!*rgb) {
    std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and selects the
  // next row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = *rgb + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  *width = static_cast<int>(info.output_width);
  *height = static_cast<int>(info.output_height);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Widens the raw RGB buffer to opaque RGBA. That buffer comes from malloc and is owned here after
// success; on failure DecodeJpegRaw has already released it.
bool DecodeJpeg(ByteView in, Bytes& out, int& width, int& height, std::string* error) {
  uint8_t* rgb = nullptr;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpegRaw(in, &rgb, &width, &height, message)) {
    SetError(error, std::string("JPEG: ") + message);
    return false;
  }
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.resize(count * 4);
  // Pixel 2, for example, moves from bytes 6..8 to bytes 8..10, with its alpha in byte 11.
  for (size_t i = 0; i < count; ++i) {
    out[i * 4] = rgb[i * 3];
    out[i * 4 + 1] = rgb[i * 3 + 1];
    out[i * 4 + 2] = rgb[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  std::free(rgb);
  return true;
}

bool DecodeAny(ByteView in, Bytes& out, int& width, int& height, std::string* error) {
  bool ok;
  if (IsPng(in)) ok = DecodePng(in, out, width, height, error);
  else if (IsJpeg(in)) ok = DecodeJpeg(in, out, width, height, error);
  else {
    SetError(error, "not a PNG or JPEG picture");
    return false;
  }
  // After a failure the size and buffer may not match, so only a complete picture is flipped.
  if (ok) FlipRows(out, width, height);
  return ok;
}

// Rounds to the nearest step after clamping: 0.5 gives 127.5 and becomes 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// The buffer size is computed from the clamped members, which works because width_ and height_ are
// declared before pixels_. A negative side becomes 0 and gives an empty buffer.
Texture2D::Texture2D(int width, int height)
    : width_(std::clamp(width, 0, kMaxSide)),
      height_(std::clamp(height, 0, kMaxSide)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

Texture2D::~Texture2D() = default;

std::shared_ptr<Texture2D> Texture2D::Decode(ByteView encoded, std::string* error) {
  auto texture = std::make_shared<Texture2D>(0, 0);
  if (!texture->LoadImage(encoded, error)) return nullptr;
  return texture;
}

bool Texture2D::LoadImage(ByteView encoded, std::string* error) {
  Bytes pixels;
  int w = 0, h = 0;
  if (!DecodeAny(encoded, pixels, w, h, error)) return false;
  width_ = w;
  height_ = h;
  pixels_ = std::move(pixels);
  Apply();
  return true;
}

void Texture2D::Reinitialize(int width, int height) {
  width_ = std::clamp(width, 0, kMaxSide);
  height_ = std::clamp(height, 0, kMaxSide);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  Apply();
}

// Clips the rectangle to the picture and ignores it when nothing remains: x = -2 with w = 5
// becomes x0 = 0, x1 = 3.
void Texture2D::ApplyRegion(int x, int y, int w, int h) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  if (x1 <= x0 || y1 <= y0) return;
  // A rectangle starting on the last one's bottom row, at most a pixel right of it (the next glyph on
  // an atlas shelf), widens it: one upload instead of one per glyph, of pixels that are current anyway.
  if (!changedRegions_.empty()) {
    PixelRegion& last = changedRegions_.back();
    if (y0 == last.y && x0 >= last.x + last.width && x0 <= last.x + last.width + 1) {
      // With a last region at x 10, width 8, a new one at x 19, width 6 ends at 25, so the width
      // becomes 15 and takes in the gap column 18. The height grows to the taller of the two.
      last.width = x1 - last.x;
      last.height = std::max(last.height, y1 - y0);
      return;
    }
  }
  changedRegions_.push_back({x0, y0, x1 - x0, y1 - y0});
}

// A whole mark covers any region, so the regions are dropped then. The explicit clear matters
// because a moved-from vector has no guaranteed content.
Texture2D::PendingChanges Texture2D::TakeChanges() {
  PendingChanges changes{changedWhole_, std::move(changedRegions_)};
  changedWhole_ = false;
  changedRegions_.clear();
  if (changes.whole) changes.regions.clear();
  return changes;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  // Without a pixel there is no edge to clamp to: the upper bound would be -1, below the lower
  // one.
  if (width_ == 0 || height_ == 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Four bytes per pixel, row by row: in a picture 4 wide, pixel (1, 2) starts at (2 * 4 + 1) * 4
  // = 36.
  uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Color Texture2D::GetPixel(int x, int y) const {
  Color32 c = GetPixel32(x, y);
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) { SetPixel32(x, y, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}); }

void Texture2D::Fill(Color32 c) {
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = c.r;
    pixels_[i + 1] = c.g;
    pixels_[i + 2] = c.b;
    pixels_[i + 3] = c.a;
  }
}

// Writes twice: the first call has no buffer and only reports the size needed, the second fills
// one of that size. An empty texture or a libpng failure gives empty bytes.
Bytes Texture2D::EncodeToPNG() const {
  if (width_ == 0 || height_ == 0) return {};
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  // A negative stride writes the bottom-up rows top row first.
  auto stride = -static_cast<png_int_32>(width_ * 4);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), stride, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), stride, nullptr)) return {};
  out.resize(size);
  return out;
}

// JPEG has no alpha, so only the three colour bytes of each pixel are copied, one row at a time.
Bytes Texture2D::EncodeToJPG(int quality) const {
  if (width_ == 0 || height_ == 0) return {};
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);  // encoding our own pixels into memory cannot hit a data error
  jpeg_create_compress(&info);
  // Starting from null and 0 makes libjpeg allocate the output and enlarge it as needed. Both
  // values are final only after jpeg_finish_compress, and the buffer is then ours to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width_);
  info.image_height = static_cast<JDIMENSION>(height_);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width_) * 3);
  while (info.next_scanline < info.image_height) {
    // Scanline 0 is the top of the picture, which is the last stored row: row 3 when the height is
    // 4.
    int y = height_ - 1 - static_cast<int>(info.next_scanline);
    const uint8_t* src = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4;
    for (int x = 0; x < width_; ++x)
      for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + static_cast<size_t>(k)] = src[x * 4 + k];
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace engine
