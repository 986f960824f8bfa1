#include "core/media/audio_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "core/media/audio_decoder.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {

using testing::fileBytes;
using testing::makeAudio;
using testing::TempFolder;

// The sources the engine hands us, as ffmpeg makes them.
struct Source {
  const char* name;
  const char* output;  // ffmpeg output options
  const char* codec;
  int sampleRate;
  int kbps;  // what the encoder was asked for
};

const Source kSources[] = {
    {"source.m4a", "-ar 44100 -c:a aac -b:a 128k", "aac", 44100, 128},
    {"source.webm", "-ar 48000 -c:a libopus -b:a 96k -vbr off", "opus", 48000, 96},
    {"source.mp3", "-ar 32000 -c:a libmp3lame -b:a 160k", "mp3", 32000, 160},
};

TEST(AudioProbe, ReadsCodecBitRateSampleRateAndLengthOfEachSourceKind) {
  TempFolder temp;
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.name);
    std::string path = temp / source.name;
    makeAudio(path, "-f lavfi -i sine=frequency=440:duration=4", source.output);
    SourceQuality quality = probeAudio(fileBytes(path));
    EXPECT_EQ(quality.codec, source.codec);
    EXPECT_EQ(quality.sampleRate, source.sampleRate);
    // ffprobe reads the same numbers: the stream's, else the whole file's.
    Json probe = testing::probeAudio(path);
    std::string expected = probe.value("bit_rate", "");
    if (expected.empty()) expected = probe.value("format_bit_rate", "");
    ASSERT_TRUE(quality.bitrate.has_value());
    EXPECT_EQ(std::to_string(*quality.bitrate), expected);
    // In bits per second, near what the encoder was asked for.
    EXPECT_GT(*quality.bitrate, source.kbps * 1000 / 2);
    EXPECT_LT(*quality.bitrate, source.kbps * 1000 * 3 / 2);
    // Encoders pad the start by a frame or two.
    ASSERT_TRUE(quality.durationMs.has_value());
    EXPECT_NEAR(static_cast<double>(*quality.durationMs), 4000.0, 100.0);
  }
}

TEST(AudioProbe, RefusesWhatTheDecoderWouldRefuse) {
  const std::string playlist = "#EXTM3U\n#EXTINF:1,A - B\n/etc/passwd\n";
  for (const Bytes& file : {Bytes{}, Bytes(playlist.begin(), playlist.end())}) {
    EXPECT_THROW(probeAudio(file), DecodeError);
  }
}

}  // namespace
}  // namespace sondrel::media
