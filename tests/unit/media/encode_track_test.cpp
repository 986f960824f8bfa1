/*
 * Checks TrackEncoder::encodeTrack from source file to finished bytes: the container and codec
 * each request yields, the tags it carries, and the order of overlapping calls. The sources are
 * rendered once into a folder shared by the suite. The format tests go through encodeToFile, which
 * runs one encode to its end on a fresh AppLoop and saves the result for ffprobe and mutagen. The
 * ordering test instead starts four encodes on one loop and judges them by a log that the host and
 * a wrapper coroutine both write to.
 */
#include "core/media/encode_track.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/future.h"
#include "host/system_host.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/encode_sources.h"

namespace sondrel::media {
namespace {

using testing::makeAudio;
using testing::mutagenTags;
using testing::probeAudio;
using testing::runCommand;
using testing::shellQuote;
using testing::TempFolder;

// The tests compare against these values as literals, so a change here must be made in their
// expectations too.
TagRecord fixedTags() {
  TagRecord tags;
  tags.title = "Self test";
  tags.artist = "Sondrel";
  tags.album = "Formats";
  tags.track = "3/12";
  tags.year = "2026";
  return tags;
}

// Sources as the download engine delivers them, all at 48 kHz so that every
// re-encoded result shows the resampling.
class EncodeTrack : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The tests share these files and must not alter them.
  // The folder has to exist before the first source() call, which dereferences `folder_`.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>();
    const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2";
    makeAudio(source("aac.m4a"), sine, "-ac 2 -c:a aac");
    makeAudio(source("opus.webm"), sine, "-ac 2 -c:a libopus");
    makeAudio(source("lame.mp3"), sine, "-ac 2 -c:a libmp3lame");
    makeAudio(source("mono.m4a"), sine, "-ac 1 -c:a aac");
    makeAudio(source("six.m4a"), "-f lavfi -i aevalsrc='0.2*sin(2*PI*440*t):s=48000:d=2:c=5.1'",
              "-c:a aac");
    // Named like audio but holding only the letter x, for the encode that has to fail.
    testing::writeWholeFile(source("corrupt.m4a"), std::string(3000, 'x'));
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static std::string source(const std::string& name) { return *folder_ / name; }

  // Encodes and writes the result into a file named by its extension.
  std::string encodeToFile(const std::string& name, const std::string& format, std::string& ext) {
    AppLoop loop;
    SystemHost host;
    TrackEncoder encoder(host);
    auto result = loop.run(encoder.encodeTrack(source(name), fixedTags(), format));
    ext = result.ext;
    // Named by the extension the encoder reports, not the format asked for: opus.webm requested as
    // m4a ends up in result.mp3. A later call with the same extension overwrites the file, so
    // check one result before making the next.
    auto path = out_ / ("result." + result.ext);
    testing::writeWholeFile(path, std::string(result.bytes.begin(), result.bytes.end()));
    return path;
  }

  // A pointer, so that the folder is made in SetUpTestSuite and destroyed in TearDownTestSuite
  // rather than during static initialisation and exit.
  static std::unique_ptr<TempFolder> folder_;
  TempFolder out_;
};

std::unique_ptr<TempFolder> EncodeTrack::folder_;

// `format` is what is requested and `ext` what comes back. They differ where m4a is asked of a
// source that is not MP4, which yields an MP3.
struct Row {
  const char* source;
  const char* format;
  const char* ext;
  const char* codec;
  int channels;
  const char* titleKey;  // where mutagen finds the title in that container
};

// Six channels come out as two, and mono stays mono. The pair aac.m4a to m4a is not listed because
// it is not re-encoded and has its own test below.
const Row kRows[] = {
    {"aac.m4a", "mp3", "mp3", "mp3", 2, "TIT2"},
    {"aac.m4a", "flac", "flac", "flac", 2, "title"},
    {"aac.m4a", "wav", "wav", "pcm_s16le", 2, "TIT2"},
    {"opus.webm", "m4a", "mp3", "mp3", 2, "TIT2"},
    {"opus.webm", "flac", "flac", "flac", 2, "title"},
    {"lame.mp3", "wav", "wav", "pcm_s16le", 2, "TIT2"},
    {"lame.mp3", "m4a", "mp3", "mp3", 2, "TIT2"},
    {"mono.m4a", "mp3", "mp3", "mp3", 1, "TIT2"},
    {"mono.m4a", "flac", "flac", "flac", 1, "title"},
    {"mono.m4a", "wav", "wav", "pcm_s16le", 1, "TIT2"},
    {"six.m4a", "mp3", "mp3", "mp3", 2, "TIT2"},
    {"six.m4a", "flac", "flac", "flac", 2, "title"},
    {"six.m4a", "wav", "wav", "pcm_s16le", 2, "TIT2"},
};

TEST_F(EncodeTrack, ReencodesEveryFormatAt44100HzWithTags) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.source) + " -> " + row.format);
    std::string ext;
    auto path = encodeToFile(row.source, row.format, ext);
    EXPECT_EQ(ext, row.ext);
    auto stream = probeAudio(path);
    EXPECT_EQ(stream.value("codec_name", ""), row.codec);
    // ffprobe gives the rate as a string but the channel count as a number, hence the different
    // defaults.
    EXPECT_EQ(stream.value("sample_rate", ""), "44100");
    EXPECT_EQ(stream.value("channels", 0), row.channels);
    auto tags = mutagenTags(path);
    EXPECT_EQ(tags.value(row.titleKey, ""), "Self test");
    // Tests the resulting extension rather than row.format, so m4a requests that became MP3 are
    // checked here as well.
    if (ext == "mp3") {
      EXPECT_EQ(tags.value("TPE1", ""), "Sondrel");
      EXPECT_EQ(tags.value("TRCK", ""), "3/12");
      EXPECT_EQ(tags.value("_bitrate", ""), "320000");
      EXPECT_EQ(tags.value("_bitrate_mode", ""), "BitrateMode.CBR");
    }
  }
}

TEST_F(EncodeTrack, M4aFromAnMp4SourceIsOnlyRetagged) {
  std::string ext;
  auto path = encodeToFile("aac.m4a", "m4a", ext);
  EXPECT_EQ(ext, "m4a");
  // Hashes the stored audio packets without decoding them. Equal sums mean the audio was copied
  // untouched; the 48000 Hz below confirms it, since a re-encode would give 44100.
  auto packets = [](const std::string& file) {
    return runCommand("ffmpeg -nostdin -v error -i " + shellQuote(file) +
                      " -map 0:a -c copy -f md5 -");
  };
  EXPECT_EQ(packets(path), packets(source("aac.m4a")));
  auto stream = probeAudio(path);
  EXPECT_EQ(stream.value("codec_name", ""), "aac");
  EXPECT_EQ(stream.value("sample_rate", ""), "48000");
  auto tags = mutagenTags(path);
  EXPECT_EQ(tags.value("\xC2\xA9nam", ""), "Self test");
  // The literal is split because a hex escape takes in every hex digit that follows, so "\xA9ART"
  // would swallow the A. In "nam" above, n is not a hex digit.
  EXPECT_EQ(tags.value("\xC2\xA9"
                       "ART",
                       ""),
            "Sondrel");
}

// Reads are logged, so the log shows whether one encode began before the
// previous one had finished.
class LoggingHost : public SystemHost {
 public:
  explicit LoggingHost(std::vector<std::string>& log) : log_(log) {}
  Task<Bytes> readFile(std::string path) override {
    // Logged before the read is tried, so a missing file leaves its "read" line too. Without a
    // slash, rfind gives npos, and adding 1 wraps to 0, keeping the whole path.
    log_.push_back("read " + path.substr(path.rfind('/') + 1));
    // The qualified name calls the base version; a plain readFile would come back to this override
    // without end.
    co_return co_await SystemHost::readFile(path);
  }

 private:
  std::vector<std::string>& log_;
};

// `path` and `format` are taken by value because the coroutine can outlive the caller's
// temporaries. The encoder and the log are references and must outlive it. Errors become log
// lines, so each run ends with one "done" or "failed" entry.
Task<void> encodeAndLog(TrackEncoder& encoder, std::vector<std::string>& log, std::string path,
                        std::string format) {
  auto name = path.substr(path.rfind('/') + 1);
  try {
    auto result = co_await encoder.encodeTrack(path, fixedTags(), format);
    log.push_back("done " + name + " " + result.ext);
  } catch (const std::exception& error) {
    log.push_back("failed " + name + ": " + error.what());
  }
}

TEST_F(EncodeTrack, EncodesStartedTogetherRunOneAfterAnotherAndAFailureStopsOnlyItsOwn) {
  AppLoop loop;
  std::vector<std::string> log;
  LoggingHost host(log);
  TrackEncoder encoder(host);
  // The lambda's captures live in a temporary closure, which lasts until the end of this full
  // expression and so through loop.run.
  loop.run([&]() -> Task<void> {
    auto first = spawn(encodeAndLog(encoder, log, source("opus.webm"), "flac"));
    auto broken = spawn(encodeAndLog(encoder, log, source("corrupt.m4a"), "mp3"));
    auto missing = spawn(encodeAndLog(encoder, log, source("gone.m4a"), "wav"));
    auto last = spawn(encodeAndLog(encoder, log, source("aac.m4a"), "mp3"));
    // All four are spawned before the first wait, so they are pending together.
    co_await first.wait();
    co_await broken.wait();
    co_await missing.wait();
    co_await last.wait();
  }());
  // Four encodes with two lines each. If a second encode began early, its "read" would stand where
  // a "done" or "failed" is expected.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], "read opus.webm");
  EXPECT_EQ(log[1], "done opus.webm flac");
  EXPECT_EQ(log[2], "read corrupt.m4a");
  EXPECT_EQ(log[3], "failed corrupt.m4a: The file is not in an audio format that can be read.");
  EXPECT_EQ(log[4], "read gone.m4a");
  // Only the prefix is compared, as the rest is the host's own error text.
  EXPECT_EQ(log[5].rfind("failed gone.m4a: ", 0), 0u) << log[5];
  EXPECT_EQ(log[6], "read aac.m4a");
  EXPECT_EQ(log[7], "done aac.m4a mp3");
}

}  // namespace
}  // namespace sondrel::media
