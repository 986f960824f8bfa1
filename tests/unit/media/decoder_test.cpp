#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/media/audio_decoder.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {

using testing::makeAudio;
using testing::readWholeFile;
using testing::TempFolder;

Bytes bytesOf(const std::string& path) {
  auto text = readWholeFile(path);
  return Bytes(text.begin(), text.end());
}

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return std::sqrt(sum / samples.size());
}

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
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << c.name;
}

class Decoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoder, DecodesTo44100HzWithTheSameLengthAsFfmpeg) {
  const auto& c = GetParam();
  TempFolder folder;
  auto path = folder / c.name;
  makeAudio(path, c.input, c.output);

  auto audio = decodeAudio(bytesOf(path));

  EXPECT_EQ(audio.sampleRate, 44100);
  EXPECT_EQ(audio.sourceChannels, c.sourceChannels);
  ASSERT_EQ(audio.channels.size(), std::size_t(std::min(2, c.sourceChannels)));
  EXPECT_EQ(audio.channels[0].size(), audio.channels.back().size());
  // Encoder delay and padding are trimmed as ffmpeg trims them.
  long theirs = testing::ffmpegSampleCount(path, c.sourceChannels);
  EXPECT_EQ(long(audio.channels[0].size()), theirs);
  EXPECT_GT(rms(audio.channels[0]), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sources, Decoder, ::testing::ValuesIn(kCases), [](const auto& info) {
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
  auto audio = decodeAudio(bytesOf(path));
  ASSERT_EQ(audio.channels.size(), 2u);
  EXPECT_EQ(audio.sourceChannels, 6);
  EXPECT_NEAR(rms(audio.channels[0]), 0.1 / std::sqrt(2), 0.005);
  EXPECT_NEAR(rms(audio.channels[1]), 0.2 / std::sqrt(2), 0.005);
}

TEST(Decoder, RejectsWhatItCannotDecodeWithAClearMessage) {
  TempFolder folder;
  auto video = folder / "video.mkv";
  makeAudio(video, "-f lavfi -i testsrc=duration=0.2:size=32x32:rate=10", "-c:v mpeg4");
  struct {
    std::string name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"garbage", Bytes(4000, 0x5a), "The file is not in an audio format that can be read."},
      {"empty", Bytes(), "The file is not in an audio format that can be read."},
      {"video only", bytesOf(video), "The file has no audio stream."},
  };
  for (const auto& c : cases) {
    try {
      decodeAudio(c.bytes);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const DecodeError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace sondrel::media
