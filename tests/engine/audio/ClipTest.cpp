// Audio clips from WAV and Ogg Vorbis files, as built-in resources and from bundles.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleFormat.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/audio/AudioClip.h"
#include "tests/testkit/SoundFiles.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

std::vector<float> Ramp(int frames, int channels) {  // distinct values in [-1, 1) per sample
  std::vector<float> v(static_cast<size_t>(frames * channels));
  // The values rise evenly from -1 and the last is 1 - 2 / size, so full scale is never reached.
  // Since no two samples are alike, swapped channels or a shifted start would show up.
  for (size_t i = 0; i < v.size(); ++i) v[i] = -1.f + 2.f * static_cast<float>(i) / static_cast<float>(v.size());
  return v;
}

}  // namespace

TEST(AudioClipDecode, WavSampleFormatsReadBackWithinTheirPrecision) {
  struct Case {
    int bits;  // 0: float
    double tolerance;
  };
  for (int channels : {1, 2}) {
    // The tolerances follow the size of one step: 1/128 at 8 bits and 1/32768 at 16 bits both fit
    // under their limits, and float samples must come back exactly.
    for (Case c : {Case{8, 1.0 / 100}, Case{16, 1.0 / 16000}, Case{24, 1e-6}, Case{32, 1e-8}, Case{0, 0}}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, " << channels << " channels");
      auto samples = Ramp(300, channels);
      std::string error;
      auto clip = AudioClip::Decode(testkit::WavFile(samples, channels, 22050, c.bits), "ramp", &error);
      ASSERT_TRUE(clip) << error;
      EXPECT_EQ(clip->channels(), channels);
      EXPECT_EQ(clip->frequency(), 22050);
      // samples() counts frames, not single values: a stereo clip also reports 300, although its
      // pcm holds 600.
      EXPECT_EQ(clip->samples(), 300);
      EXPECT_NEAR(clip->length(), 300.0 / 22050, 1e-6);
      EXPECT_FALSE(clip->streamed());
      const auto& pcm = clip->data()->pcm;
      ASSERT_EQ(pcm.size(), samples.size());
      // The stride is odd, so in a stereo clip the checks alternate between left and right.
      for (size_t i = 0; i < pcm.size(); i += 37) EXPECT_NEAR(pcm[i], samples[i], c.tolerance) << i;
    }
  }
}

TEST(AudioClipDecode, DamagedOrUnsupportedFilesAreRefusedWithAReason) {
  Bytes good = testkit::WavFile(Ramp(100, 1), 1, 48000);
  // Copies the good file and changes one byte, so each refusal has a single cause. In the WAV
  // header, byte 16 starts the size of the fmt chunk, 20 the format tag and 22 the channel count.
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // 36 bytes are the 12-byte RIFF header and a fmt chunk of 8 + 16 bytes, so the file ends just
  // where the data chunk would begin.
  Bytes noData(good.begin(), good.begin() + 36);
  Bytes ogg = testkit::OggFile(testkit::Tone(440, 0.5, 48000), 1, 48000);
  // Enough is left to recognise the file as Ogg, but not to read the Vorbis headers.
  Bytes brokenOgg(ogg.begin(), ogg.begin() + 60);
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  Case cases[] = {
      {"empty", {}, "not a WAV file"},
      {"text", ToBytes("RIFF....WAVX"), "not a WAV file"},
      {"three channels", with(22, 3), "3 channels"},
      {"a-law", with(20, 6), "unsupported sample format 6"},
      {"no data chunk", noData, "no data chunk"},
      {"a fmt chunk longer than the file", with(16, 0xff), "runs past the end"},
      {"a cut Ogg file", brokenOgg, "not a readable Ogg Vorbis file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AudioClip::Decode(c.file, "bad", &error)) << c.what;
    // The message starts with the clip's name, so a log line tells which asset was refused.
    EXPECT_NE(error.find("audio clip 'bad': "), std::string::npos) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(AudioClipDecode, AShortOggClipIsDecodedOnceAndALongOneStreams) {
  auto tone = testkit::Tone(1000, 1, 32000, 1, 0.5f);
  std::string error;
  auto clip = AudioClip::Decode(testkit::OggFile(tone, 1, 32000, 0.6f), "beep", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_FALSE(clip->streamed());
  EXPECT_EQ(clip->samples(), 32000);
  const auto& pcm = clip->data()->pcm;
  double err = 0;  // lossy, but close to the tone it encodes
  // The worst single difference is kept, not an average, so one bad stretch is enough to fail. The
  // first and last 1000 frames, about 31 ms each, are left out of the comparison.
  for (size_t i = 1000; i < 31000; ++i) err = std::max(err, static_cast<double>(std::fabs(pcm[i] - tone[i])));
  // The limit is a tenth of the tone's amplitude of 0.5.
  EXPECT_LT(err, 0.05);

  // 11 s is long enough to be streamed, and the low rate keeps the file quick to make.
  auto longClip = AudioClip::Decode(testkit::OggFile(testkit::Tone(100, 11, 8000), 1, 8000, 0.1f), "drone", &error);
  ASSERT_TRUE(longClip) << error;
  EXPECT_TRUE(longClip->streamed());
  // A streamed clip has no decoded samples to read, yet its length is known from the start: 11 ×
  // 8000 = 88000 frames.
  EXPECT_TRUE(longClip->data()->pcm.empty());
  EXPECT_EQ(longClip->samples(), 88000);
}

TEST(AudioClipAssets, ClipsLoadFromResourcesAndBundles) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "Sound/click.wav", ToText(testkit::WavFile(Ramp(480, 2), 2, 48000)));
  testkit::WriteFile(dir / "Sound/theme.ogg", ToText(testkit::OggFile(testkit::Tone(220, 0.5, 44100), 1, 44100)));
  // Starts like a WAV file but stops after the first four bytes.
  testkit::WriteFile(dir / "Sound/broken.wav", "RIFF");
  auto saved = Application::info().resourcesPath;
  Application::info().resourcesPath = dir.path();
  Resources::ClearCache();
  auto click = Resources::Load<AudioClip>("Sound/click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->name(), "click");
  EXPECT_EQ(click->channels(), 2);
  auto theme = Resources::Load<AudioClip>("Sound/theme");
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->frequency(), 44100);
  LogCapture log;
  // One bad file does not spoil the folder: it is logged and left out, and the other two are
  // returned.
  EXPECT_EQ(Resources::LoadAll<AudioClip>("Sound").size(), 2u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "audio clip 'broken': not a WAV file"));
  Application::info().resourcesPath = saved;
  Resources::ClearCache();

  // The files in the temporary folder are still there, so the same sounds now go through a bundle,
  // where they are again asked for by name without extension.
  BundleWriter writer("sound.ab");
  std::string error;
  ASSERT_TRUE(writer.AddFile(dir / "Sound/click.wav", &error)) << error;
  ASSERT_TRUE(writer.AddFile(dir / "Sound/theme.ogg", &error)) << error;
  ASSERT_TRUE(writer.WriteFile(dir / "sound.ab", &error)) << error;
  auto bundle = AssetBundle::LoadFromFile(dir / "sound.ab", &error);
  ASSERT_TRUE(bundle) << error;
  auto fromBundle = bundle->LoadAsset<AudioClip>("theme", &error);
  ASSERT_TRUE(fromBundle) << error;
  EXPECT_EQ(fromBundle->samples(), theme->samples());
  // Both routes must decode the same bytes to identical samples, so this compares exactly, even
  // for a lossy format. The clip loaded earlier is still held here, although the cache has been
  // cleared.
  EXPECT_EQ(fromBundle->data()->pcm, theme->data()->pcm);
  bundle->Unload(true);
}
