/*
 * Checks decodeAudio against files that ffmpeg renders at test time and against byte strings built
 * by hand. The parameterised cases compare rate, channel count and exact length with ffmpeg's own
 * decode of the same file; the plain tests cover which channels are kept and the error text for
 * input that must be refused. The decoder is given bytes rather than a path, so the refusal test
 * also moves the working folder to where a script's relative names would resolve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/media/audio_decoder.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {

using testing::fileBytes;
using testing::makeAudio;
using testing::TempFolder;

// A 16-bit mono WAV of `samples` quiet samples that claims `rate`.
Bytes wavAt(std::uint32_t rate, std::uint32_t samples) {
  Bytes out;
  // Copies exactly four characters, which is why the "fmt " id needs its trailing space.
  auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  text("RIFF");
  // After this field come 36 bytes of headers before the samples: 4 for "WAVE", 24 for the fmt
  // chunk and 8 for the data chunk's id and size.
  u32(36 + samples * 2);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second, at two bytes for each mono sample. It follows the claimed rate, so the
  // header agrees with itself even when the rate is absurd.
  u32(rate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(samples * 2);
  // 0xff9c is -100 as a signed 16-bit value, so the samples alternate between -100 and 100.
  for (std::uint32_t i = 0; i < samples; ++i) u16(i % 2 ? 100 : 0xff9c);
  return out;
}

// Runs in `folder`, where a script's relative names would be looked up.
class InFolder {
 public:
  // The old folder is saved in the initialiser, before the body changes it. The working folder
  // belongs to the whole process, so the destructor must put it back for later tests.
  explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// An empty vector gives 0/0, which is NaN; every comparison with NaN is false, so a decode without
// samples fails the level checks.
double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return std::sqrt(sum / samples.size());
}

// `input` and `output` are ffmpeg options. `sourceChannels` counts the channels in the file, not
// those the decoder returns: the six-channel case expects 6 here and two decoded planes.
struct DecodeCase {
  const char* name;
  const char* input;
  const char* output;
  int sourceChannels;
};

// Every source kind the download engine delivers, plus rates and channel
// counts that need resampling or trimming of channels.
const DecodeCase kCases[] = {
    {"aac.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2",
     "-ac 2 -c:a aac -b:a 128k", 2},
    {"opus.webm", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2",
     "-ac 2 -c:a libopus -b:a 96k", 2},
    {"mp3_48k.mp3", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2",
     "-ac 2 -c:a libmp3lame -b:a 192k", 2},
    {"mono.m4a", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2", "-ac 1 -c:a aac",
     1},
    {"six.m4a", "-f lavfi -i aevalsrc='0.2*sin(2*PI*440*t):s=48000:d=2:c=5.1'", "-c:a aac", 6},
    {"opus.ogg", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2",
     "-ac 2 -c:a libopus -b:a 64k", 2},
    {"lowest_rate.wav", "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2",
     "-ac 1 -c:a pcm_s16le", 1},
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}

class Decoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoder, DecodesTo44100HzWithTheSameLengthAsFfmpeg) {
  const auto& c = GetParam();
  TempFolder folder;
  auto path = folder / c.name;
  makeAudio(path, c.input, c.output);

  auto audio = decodeAudio(fileBytes(path));

  EXPECT_EQ(audio.sampleRate, 44100);
  EXPECT_EQ(audio.sourceChannels, c.sourceChannels);
  ASSERT_EQ(audio.channels.size(), std::size_t(std::min(2, c.sourceChannels)));
  // back() is the second channel of a stereo result and channel 0 itself for mono, so the line
  // holds for both.
  EXPECT_EQ(audio.channels[0].size(), audio.channels.back().size());
  // Encoder delay and padding are trimmed as ffmpeg trims them.
  long theirs = testing::ffmpegSampleCount(path, c.sourceChannels);
  EXPECT_EQ(long(audio.channels[0].size()), theirs);
  // Guards against silence of the right length. The 0.2 tone in six.m4a, for example, has an RMS
  // near 0.14.
  EXPECT_GT(rms(audio.channels[0]), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sources, Decoder, ::testing::ValuesIn(kCases), [](const auto& info) {
  // GoogleTest accepts only letters, digits and underscores here, so "aac.m4a" becomes "aac_m4a".
  // Names must still differ after the replacement.
  std::string name = info.param.name;
  for (auto& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
});

TEST(Decoder, KeepsTheFirstTwoChannelsWithoutMixingTheOthersIn) {
  TempFolder folder;
  auto path = folder / "six.flac";
  // Lossless, so each channel's level shows which one it is.
  makeAudio(path,
            "-f lavfi -i "
            "aevalsrc='0.1*sin(2*PI*440*t)|0.2*sin(2*PI*440*t)|0.8*sin(2*PI*440*t)|"
            "0.8*sin(2*PI*440*t)|0.8*sin(2*PI*440*t)|0.8*sin(2*PI*440*t):s=44100:d=1:"
            "c=5.1'",
            "-c:a flac");
  auto audio = decodeAudio(fileBytes(path));
  ASSERT_EQ(audio.channels.size(), 2u);
  EXPECT_EQ(audio.sourceChannels, 6);
  // A sine of amplitude A has an RMS of A/√2, so about 0.071 and 0.141 are expected. The other
  // channels are at 0.8, and mixing one in would go far past the tolerance.
  EXPECT_NEAR(rms(audio.channels[0]), 0.1 / std::sqrt(2), 0.005);
  EXPECT_NEAR(rms(audio.channels[1]), 0.2 / std::sqrt(2), 0.005);
}

TEST(Decoder, RejectsWhatItCannotDecodeWithAClearMessage) {
  TempFolder folder;
  auto video = folder / "video.mkv";
  // Two video frames and no audio: the container can be read, so this reaches a different error
  // from the garbage case.
  makeAudio(video, "-f lavfi -i testsrc=duration=0.2:size=32x32:rate=10", "-c:v mpeg4");
  // Files a script or playlist could name, relative to the working folder.
  makeAudio(folder / "tone.wav", "-f lavfi -i sine=frequency=440:duration=1", "");
  // Declared after `folder`, so it is destroyed first and the process has left the folder by then.
  // The flac command below writes silence.flac by a relative name and depends on this.
  InFolder inside(folder.path());
  auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  // Eleven minutes of silence in a few kilobytes: more than real audio packs.
  testing::runCommand(
      "head -c 11200000 /dev/zero | flac -s --force-raw-format --endian=little --sign=signed "
      "--channels=1 --bps=16 --sample-rate=8000 --lax -b 65535 -o silence.flac -");
  const std::string unreadable = "The file is not in an audio format that can be read.";
  struct {
    std::string name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"garbage", Bytes(4000, 0x5a), unreadable},
      {"empty", Bytes(), unreadable},
      {"video only", fileBytes(video), "The file has no audio stream."},
      {"concatenation script", text("ffconcat version 1.0\nfile 'tone.wav'\n"), unreadable},
      {"playlist", text("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntone.wav\n#EXT-X-ENDLIST\n"),
       unreadable},
      {"one sample a second", wavAt(1, 16000), "The audio's sample rate of 1 Hz is not supported."},
      {"too fast", wavAt(400000, 16000), "The audio's sample rate of 400000 Hz is not supported."},
      {"longer than its file can hold", fileBytes(folder / "silence.flac"),
       "The audio is damaged: it claims far more than its file can hold."},
  };
  for (const auto& c : cases) {
    try {
      // Reaching the next line means nothing was thrown. An exception of another type is not
      // caught below and fails the test as a whole.
      decodeAudio(c.bytes);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const DecodeError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace sondrel::media
