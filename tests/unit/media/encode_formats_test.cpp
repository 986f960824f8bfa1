/*
 * Checks the WAV writer, the MP3 encoder and the worker that answers encode requests. Generated
 * sine planes are encoded, saved to a file and read back with Python, ffprobe, ffmpeg and mutagen,
 * so a mistake in our own layout is not repeated by the reader. The worker test collects replies
 * under a mutex and waits on a condition variable until all three have come.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/media/encoder_worker.h"
#include "core/media/id3_tag.h"
#include "core/media/mp3_encoder.h"
#include "core/media/sample_conversion.h"
#include "core/media/wav_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {

using testing::ffmpegSampleCount;
using testing::mutagenTags;
using testing::probeAudio;
using testing::runCommand;
using testing::shellQuote;
using testing::TempFolder;

// Channel c plays 220 * (c + 1) Hz, so left is 220 Hz, right is 440 Hz, and swapped channels would
// show. The peak of 0.5 stays clear of clamping.
Channels tone(int channels, std::size_t frames) {
  Channels out(channels, std::vector<float>(frames));
  for (int c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < frames; ++i) {
      out[c][i] = 0.5f * std::sin(2 * M_PI * (220.0 * (c + 1)) * i / 44100.0);
    }
  }
  return out;
}

std::string saved(const TempFolder& folder, const std::string& name, const Bytes& bytes) {
  auto path = folder / name;
  testing::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// The top-level chunk ids of a RIFF file, read by Python rather than by us.
std::string riffChunkIds(const std::string& path) {
  // A chunk is an 8-byte header and its data, padded to an even length: a size of 5 moves on by 8
  // + 5 + 1 = 14 bytes. A failed assert ends Python with an error, which runCommand turns into an
  // exception.
  static const char* kScript = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'WAVE'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8
at, ids = 12, []
while at < len(data):
    ids.append(data[at:at + 4].decode('latin-1'))
    size = struct.unpack('<I', data[at + 4:at + 8])[0]
    at += 8 + size + (size & 1)
print(','.join(ids), end='')
)";
  return runCommand("/usr/bin/python3 -c " + shellQuote(kScript) + " " + shellQuote(path));
}

TEST(WavWriter, WritesFmtListDataId3InOrderWithExact16BitSamples) {
  TempFolder folder;
  TagRecord full;
  full.title = "Çà et là";
  full.artist = "Sondrel";
  for (int channels : {1, 2}) {
    for (const TagRecord& tags : {TagRecord{}, full}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, title " + tags.title.value_or("-"));
      auto audio = tone(channels, 1001);
      audio[0][3] = 1.5f;  // clamps
      auto path = saved(folder, "out.wav", encodeWav(audio, 44100, tags, buildId3Tag(tags)));

      // The same list is expected for the empty record, so LIST and the ID3 chunk are present even
      // without tags.
      EXPECT_EQ(riffChunkIds(path), "fmt ,LIST,data,id3 ");
      auto stream = probeAudio(path);
      EXPECT_EQ(stream.value("codec_name", ""), "pcm_s16le");
      EXPECT_EQ(stream.value("sample_rate", ""), "44100");
      EXPECT_EQ(stream.value("channels", 0), channels);
      EXPECT_EQ(mutagenTags(path).value("TIT2", ""), tags.title.value_or(""));

      auto pcm = runCommand("ffmpeg -nostdin -v error -i " + shellQuote(path) + " -f s16le -");
      // Two bytes a sample, so stereo gives 4004 bytes. This must stop the test on a mismatch,
      // because memcpy below fills a buffer of exactly this size.
      ASSERT_EQ(pcm.size(), 1001u * channels * 2);
      std::vector<std::int16_t> samples(1001 * channels);
      std::memcpy(samples.data(), pcm.data(), pcm.size());
      for (std::size_t i = 0; i < 1001; ++i) {
        for (int c = 0; c < channels; ++c) {
          // Samples are interleaved by frame. The expected value comes from toInt16, so the sample
          // set to 1.5 must read back as 32767.
          ASSERT_EQ(samples[i * channels + c], toInt16(audio[c][i])) << i << "/" << c;
        }
      }
    }
  }
}

TEST(Mp3Encoder, KeepsEverySampleAcrossChunksAndMarksTheStreamForGaplessPlay) {
  TempFolder folder;
  // More than one chunk, and a last chunk that is not a whole number of frames.
  std::size_t frames = kMp3ChunkSamples + 12345;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    auto path = saved(folder, "out.mp3", encodeMp3(tone(channels, frames), 44100, 320));
    auto stream = probeAudio(path);
    EXPECT_EQ(stream.value("codec_name", ""), "mp3");
    EXPECT_EQ(stream.value("channels", 0), channels);
    EXPECT_EQ(stream.value("bit_rate", ""), "320000");
    // ffmpeg trims exactly the delay and padding the info frame states.
    EXPECT_EQ(ffmpegSampleCount(path, channels), long(frames));
  }
}

// The second request has a bit rate that is refused and the third has no channels. Both must be
// answered with an error under their own id, in the order posted.
TEST(EncoderWorker, AnswersEachRequestByIdAndTurnsFailuresIntoErrors) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<EncodeReply> replies;
  {
    // The callback uses the mutex, the condition variable and `replies`, so all three are declared
    // outside this scope and outlive the worker. `lock` is released before the worker is
    // destroyed.
    EncoderWorker worker([&](EncodeReply reply) {
      std::lock_guard lock(mutex);
      replies.push_back(std::move(reply));
      arrived.notify_one();
    });
    worker.post({7, "wav", tone(2, 100), 44100, 320, {}});
    worker.post({8, "mp3", tone(2, 100), 44100, 999, {}});
    worker.post({9, "flac", {}, 44100, 320, {}});
    std::unique_lock lock(mutex);
    // The predicate covers replies that arrived before the wait began, as well as spurious
    // wakeups.
    arrived.wait(lock, [&] { return replies.size() == 3; });
  }
  EXPECT_EQ(replies[0].id, 7);
  ASSERT_TRUE(replies[0].bytes);
  EXPECT_EQ(std::string(replies[0].bytes->begin(), replies[0].bytes->begin() + 4), "RIFF");
  EXPECT_EQ(replies[1].id, 8);
  EXPECT_FALSE(replies[1].bytes);
  EXPECT_EQ(replies[1].error, "Unsupported MP3 bit rate 999.");
  EXPECT_EQ(replies[2].id, 9);
  EXPECT_FALSE(replies[2].bytes);
  EXPECT_TRUE(replies[2].error);
}

}  // namespace
}  // namespace sondrel::media
