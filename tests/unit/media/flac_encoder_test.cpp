/*
 * Checks the FLAC encoder in whole files, in exact bytes and in its helper functions. Generated
 * float planes go through encodeFlac, or piece by piece through FlacEncoder, and the decoded
 * samples are compared with `interleaved`, which applies the same toInt16 conversion. The byte
 * tests locate the first frame with metadataLength, so they depend on the metadata being
 * STREAMINFO, the comment and an optional picture, with nothing after them. The last tests feed
 * the helpers boundary values with known answers.
 */
#include "core/media/flac_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "core/media/flac_analysis.h"
#include "core/media/flac_crc.h"
#include "core/media/flac_frame.h"
#include "core/media/sample_conversion.h"
#include "core/media/vorbis_comment.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/format_tools.h"
#include "tests/unit/media/tag_fixtures.h"

namespace sondrel::media {
namespace {

using testing::TempFolder;
using Planes = std::vector<std::vector<float>>;

Planes silence(int channels, std::size_t n) {
  return Planes(channels, std::vector<float>(n, 0.0f));
}

// The seed is fixed, so equal arguments give equal samples and a test can call this again to get
// its expected values. The planes are drawn in turn from one generator, so they differ from each
// other.
Planes noise(int channels, std::size_t n, float amplitude, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  Planes planes(channels, std::vector<float>(n));
  for (auto& plane : planes) {
    for (auto& s : plane) s = uniform(random);
  }
  return planes;
}

// Two detuned tones with a slow envelope, a little noise, and a right channel
// that differs from the left.
Planes tones(int channels, std::size_t n) {
  // The peak stays near 0.9 * 0.6 + 0.01 = 0.55, so nothing clamps. The second tone is 330.5 Hz on
  // channel 0 and 332.5 Hz on channel 1.
  Planes planes = noise(channels, n, 0.01f);
  for (int c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / 44100.0;
      const double envelope = 0.5 + 0.4 * std::sin(2 * M_PI * 0.7 * t);
      planes[c][i] +=
          static_cast<float>(envelope * (0.4 * std::sin(2 * M_PI * 220.0 * t) +
                                         0.2 * std::sin(2 * M_PI * (330.5 + 2 * c) * t + c)));
    }
  }
  return planes;
}

std::vector<std::int16_t> interleaved(const Planes& planes) {
  std::vector<std::int16_t> out;
  // The check for no planes keeps planes[0] from being read when there is none. All planes are
  // taken to be as long as the first.
  for (std::size_t i = 0; i < (planes.empty() ? 0 : planes[0].size()); ++i) {
    for (const auto& plane : planes) out.push_back(toInt16(plane[i]));
  }
  return out;
}

// The "fLaC" mark is 4 bytes and STREAMINFO 4 + 34; the comment and the picture each add a 4-byte
// header. It holds only for a cover small enough to be written.
std::size_t metadataLength(const TagRecord& tags) {
  std::size_t length = 4 + 4 + 34 + 4 + buildVorbisComment(tags).size();
  if (tags.cover) length += 4 + buildFlacPicture(*tags.cover).size();
  return length;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(FlacEncoder, DecodesToTheSamplesItWasFed) {
  struct Case {
    const char* name;
    Planes planes;
    int rate;
  };
  // Lengths are set around the 4096-sample block. 4096 * 130 + 3 samples make 131 frames, so the
  // frame numbers pass 127 and need a second byte.
  const Case cases[] = {
      {"stereo tones, short last block", tones(2, 4096 * 3 + 1000), 44100},
      {"mono tones", tones(1, 4096 * 2 + 17), 44100},
      {"full-scale noise, coded verbatim", noise(2, 5000, 1.0f), 44100},
      {"quiet noise", noise(1, 4096, 0.001f), 48000},
      {"clipped beyond full scale", noise(2, 3000, 1.7f), 22050},
      {"a rate without a header code", tones(2, 4096 + 1), 11025},
      {"one sample", tones(2, 1), 44100},
      {"five samples", tones(1, 5), 44100},
      {"silence", silence(2, 9000), 44100},
      {"identical channels", Planes(2, tones(1, 9000)[0]), 44100},
      {"more than 128 frames", tones(1, 4096 * 130 + 3), 8000},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const auto path = folder / "out.flac";
    tools::writeBytes(path, encodeFlac(c.planes, c.rate, fullTags()));
    // The expected samples are clamped by toInt16 as well, so the case beyond full scale still
    // compares exactly.
    EXPECT_EQ(tools::flacDecode(path), interleaved(c.planes)) << c.name;
    const auto info = tools::mutagenTags(path)["info"];
    EXPECT_EQ(info["sample_rate"], c.rate) << c.name;
    EXPECT_EQ(info["channels"], c.planes.size()) << c.name;
  }
}

TEST(FlacEncoder, AudioFedInPiecesOfUnknownTotalGivesTheSameFile) {
  // Large enough for the output to grow past huge-page sizes several times.
  const Planes planes = noise(2, 4096 * 300 + 123, 0.9f);
  const Bytes whole = encodeFlac(planes, 44100, fullTags());
  // One piece is shorter than a block, one is exactly a block, and one is a sample more than 16
  // blocks, so block edges fall at shifting places inside the pieces.
  for (const std::size_t piece : {std::size_t{1000}, std::size_t{4096}, std::size_t{65537}}) {
    FlacEncoder encoder(44100, 2, fullTags());
    for (std::size_t done = 0; done < planes[0].size(); done += piece) {
      const float* at[2] = {planes[0].data() + done, planes[1].data() + done};
      // The last piece is shorter: with 65537, eighteen full pieces leave 49257 of the 1228923
      // samples.
      encoder.add(at, std::min(piece, planes[0].size() - done));
    }
    // The constructor was not told the total, so everything in the file that depends on it has to
    // be settled by the time finish() returns.
    EXPECT_EQ(encoder.finish(), whole) << piece;
  }
}

TEST(FlacEncoder, ZeroSamplesGiveTheMetadataAndNoFrames) {
  TempFolder folder;
  const TagRecord tags = fullTags();
  const Bytes flac = encodeFlac(silence(2, 0), 44100, tags);

  // Rate, channels and depth share bits. 44100 is 0x0AC44 in 20 bits, channels less one is 001 and
  // bits less one is 01111, which together give 0A C4 42 F; the final 0 begins the 36-bit sample
  // count.
  Bytes expected = {
      'f',  'L',  'a',  'C',  0x00, 0x00, 0x00, 34, 0x10,
      0x00, 0x10, 0x00, 0,    0,    0,    0,    0,  0,  // block and frame sizes
      0x0A, 0xC4, 0x42, 0xF0, 0,    0,    0,    0};     // 44100 Hz, 2 channels, 16 bits, 0 samples
  // The MD5 of no samples at all.
  expected.insert(expected.end(), {0xD4, 0x1D, 0x8C, 0xD9, 0x8F, 0x00, 0xB2, 0x04, 0xE9, 0x80, 0x09,
                                   0x98, 0xEC, 0xF8, 0x42, 0x7E});
  const Bytes comment = buildVorbisComment(tags);
  // Type 4 is the comment, followed by a 24-bit length. Only the lowest byte is filled in, so the
  // comment from fullTags must stay below 256 bytes.
  expected.insert(expected.end(), {0x04, 0x00, 0x00, static_cast<std::uint8_t>(comment.size())});
  appendBytes(expected, comment);
  const Bytes picture = buildFlacPicture(*tags.cover);
  // 0x86 is type 6, a picture, with the top bit marking the last metadata block. Two length bytes
  // are filled in, so the cover block must stay below 65536 bytes.
  expected.insert(expected.end(), {0x86, 0x00, static_cast<std::uint8_t>(picture.size() >> 8),
                                   static_cast<std::uint8_t>(picture.size())});
  appendBytes(expected, picture);
  EXPECT_EQ(flac, expected);

  const auto path = folder / "empty.flac";
  tools::writeBytes(path, flac);
  // A count of 0 reads as "unknown" to FLAC decoders, so only the MD5 must pass here.
  const auto test = tools::run({"flac", "-t", "-s", path});
  EXPECT_EQ(test.code, 0);
  EXPECT_EQ(test.err.find("MD5"), std::string::npos) << test.err;
  const auto info = tools::mutagenTags(path)["info"];
  EXPECT_EQ(info["total_samples"], 0);
}

TEST(FlacEncoder, WithoutCoverTheCommentIsTheLastBlock) {
  TagRecord tags;
  tags.title = "Song";
  const Bytes flac = encodeFlac(silence(1, 0), 44100, tags);
  // Offset 42 is 4 + 4 + 34, the first byte after STREAMINFO. 0x84 is the last-block bit 0x80 with
  // type 4.
  EXPECT_EQ(flac[42], 0x84);
  EXPECT_EQ(flac.size(), 46 + buildVorbisComment(tags).size());
}

TEST(FlacEncoder, SilenceIsConstantAndLeftRight) {
  TagRecord tags;
  const Bytes flac = encodeFlac(silence(2, 4096 + 1000), 44100, tags);
  const std::size_t frame0 = metadataLength(tags);
  // Full block: size code 12, 44.1 kHz code 9; assignment 1, 16 bits; frame 0.
  EXPECT_EQ(slice(flac, frame0, 5), (Bytes{0xFF, 0xF8, 0xC9, 0x18, 0x00}));
  // Two constant subframes holding 0, then the CRC-16: 14 bytes in all.
  EXPECT_EQ(slice(flac, frame0 + 6, 6), Bytes(6, 0x00));
  // The 14 bytes are a 6-byte header ending in its CRC-8, two subframes of 3 bytes (one header
  // byte and a 16-bit value), and the 2-byte CRC-16.
  const std::size_t frame1 = frame0 + 14;
  // Short last block: size code 7, frame 1, then 999 as the block size less one.
  EXPECT_EQ(slice(flac, frame1, 7), (Bytes{0xFF, 0xF8, 0x79, 0x18, 0x01, 0x03, 0xE7}));
  // The short block's header has 8 bytes, the seven above and a CRC-8, because the block size is
  // written out. The subframes and CRC-16 are as long as before.
  EXPECT_EQ(flac.size(), frame1 + 8 + 6 + 2);
}

TEST(FlacEncoder, IdenticalChannelsAreLeftSide) {
  TagRecord tags;
  const Bytes flac = encodeFlac(Planes(2, noise(1, 4096, 0.3f)[0]), 44100, tags);
  // The high four bits of a frame's fourth byte give the channel assignment, where 8 means left
  // and side. With equal channels the side is all zeros, which costs almost nothing.
  EXPECT_EQ(flac[metadataLength(tags) + 3], 0x88);
}

TEST(FlacEncoder, NoiseAtFullScaleIsWrittenVerbatim) {
  TagRecord tags;
  const Bytes flac = encodeFlac(noise(1, 4096, 1.0f), 44100, tags);
  const std::size_t frame0 = metadataLength(tags);
  EXPECT_EQ(flac[frame0 + 3], 0x08);  // mono
  EXPECT_EQ(flac[frame0 + 6], 0x02);  // verbatim subframe
  // Header 6, subframe header 1, samples 8192 and CRC-16 2: a frame of 8201 bytes. Any prediction
  // or Rice coding would change the size.
  EXPECT_EQ(flac.size(), frame0 + 6 + 1 + 4096 * 2 + 2);
}

// Refused here are no channels at all, more than two, and two channels of unequal length.
TEST(FlacEncoder, RejectsChannelLayoutsItCannotWrite) {
  EXPECT_THROW(encodeFlac({}, 44100, {}), std::invalid_argument);
  EXPECT_THROW(encodeFlac(silence(3, 10), 44100, {}), std::invalid_argument);
  EXPECT_THROW(encodeFlac({std::vector<float>(10), std::vector<float>(9)}, 44100, {}),
               std::invalid_argument);
}

TEST(FlacEncoder, CarriesTheTagsAndCover) {
  TempFolder folder;
  const auto path = folder / "tagged.flac";
  struct Case {
    TagRecord tags;
    std::vector<std::pair<std::string, std::string>> comments;
  };
  const Case cases[] = {
      {fullTags(),
       {{"TITLE", "Song"},
        {"ARTIST", "Ann, Bob"},
        {"ALBUM", "Album"},
        {"ALBUMARTIST", "Ann"},
        {"TRACKNUMBER", "7"},
        {"TRACKTOTAL", "12"},
        {"DISCNUMBER", "2"},
        {"DATE", "2024"},
        {"ISRC", "GBAYE0601690"},
        {"LYRICS", "First line\nSecond line"}}},
      {unicodeTags(),
       {{"TITLE", "Café"},
        {"ARTIST", "Björk, 坂本龍一"},
        {"ALBUM", "Ünïcode \xF0\x9F\x8E\xB5"},
        {"ALBUMARTIST", "Björk"},
        {"TRACKNUMBER", "7"},
        {"DISCNUMBER", "1"},
        {"DATE", "1999"},
        {"ISRC", "USRC17607839"},
        {"LYRICS", "Ça va\n日本語"}}},
  };
  for (const auto& c : cases) {
    tools::writeBytes(path, encodeFlac(tones(2, 5000), 44100, c.tags));
    const auto read = tools::mutagenTags(path);
    EXPECT_EQ(read["vendor"], "Sondrel");
    // The pairs become two-element arrays in one list, so the order of the comments is checked as
    // well as their content.
    EXPECT_EQ(read["comments"], Json(c.comments));
    ASSERT_EQ(read["pictures"].size(), 1u);
    // Picture type 3 is the front cover.
    EXPECT_EQ(read["pictures"][0]["type"], 3);
    EXPECT_EQ(read["pictures"][0]["mime"], c.tags.cover->mime);
    EXPECT_EQ(read["pictures"][0]["data"], hex(c.tags.cover->bytes));
    EXPECT_EQ(read["info"]["bits_per_sample"], 16);
    EXPECT_EQ(read["info"]["total_samples"], 5000);
  }
}

TEST(FlacEncoder, LeavesOutWhatAMetadataBlockCannotHold) {
  // A block's length field has 24 bits; a cover or lyrics from a service
  // could be larger, and a wrapped length would make the file unreadable.
  const std::size_t tooLarge = (std::size_t{1} << 24) + 10;
  struct Case {
    const char* name;
    std::function<void(TagRecord&)> enlarge;
    // fullTags gives ten comments. An oversized cover leaves all ten and drops the picture, while
    // oversized lyrics leave nine and keep the picture.
    bool keepsCover;
    std::size_t comments;
  };
  const Case cases[] = {
      {"cover", [&](TagRecord& t) { t.cover->bytes.assign(tooLarge, 0x42); }, false, 10},
      {"lyrics", [&](TagRecord& t) { t.lyrics = std::string(tooLarge, 'l'); }, true, 9},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    // A fresh record for each case, so that one enlargement does not carry over to the next.
    TagRecord tags = fullTags();
    c.enlarge(tags);
    const auto path = folder / "large.flac";
    tools::writeBytes(path, encodeFlac(tones(2, 5000), 44100, tags));
    // The second call to tones() returns the same samples that were encoded, thanks to the fixed
    // seed. The audio must survive whichever field was left out.
    EXPECT_EQ(tools::flacDecode(path), interleaved(tones(2, 5000))) << c.name;
    const auto read = tools::mutagenTags(path);
    EXPECT_EQ(read["pictures"].size(), c.keepsCover ? 1u : 0u) << c.name;
    EXPECT_EQ(read["comments"].size(), c.comments) << c.name;
  }
}

TEST(FlacFrame, FrameNumberCoding) {
  // The coding is UTF-8's pattern carried on to seven bytes. 128 is 10 000000 in binary, giving
  // 110 00010 and 10 000000, or C2 80. The values sit on both sides of points where another byte
  // is needed; 0x7FFFFFFF is the last to fit in six.
  const std::pair<std::uint64_t, Bytes> cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0xC2, 0x80}},
      {2047, {0xDF, 0xBF}},
      {2048, {0xE0, 0xA0, 0x80}},
      {65536, {0xF0, 0x90, 0x80, 0x80}},
      {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {0x80000000, {0xFE, 0x82, 0x80, 0x80, 0x80, 0x80, 0x80}},
  };
  for (const auto& [value, bytes] : cases) EXPECT_EQ(frameNumberBytes(value), bytes) << value;
}

TEST(FlacCrc, CheckValues) {
  const std::string check = "123456789";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
  EXPECT_EQ(flacCrc8(bytes, 9), 0xF4);
  EXPECT_EQ(flacCrc16(bytes, 9), 0xFEE8);
  // Empty input returns the starting value, so the CRC begins at 0.
  EXPECT_EQ(flacCrc16(bytes, 0), 0);
}

TEST(FlacAnalysis, PartitionOrderLimits) {
  // The block must divide evenly by 2 to the order, and each partition must hold more samples than
  // the predictor order. 4096 would divide further but is capped at 6; 1000 is 8 * 125, so it
  // stops at 3; 4097 is odd and gives 0.
  EXPECT_EQ(maxPartitionOrder(4096, 0), 6);
  EXPECT_EQ(maxPartitionOrder(4096, 4), 6);
  EXPECT_EQ(maxPartitionOrder(1000, 0), 3);
  EXPECT_EQ(maxPartitionOrder(1000, 4), 3);
  EXPECT_EQ(maxPartitionOrder(8, 2), 1);  // 8 / 4 is not above order 2
  EXPECT_EQ(maxPartitionOrder(4097, 0), 0);
}

TEST(FlacAnalysis, RiceParameterEstimate) {
  struct Case {
    std::uint64_t sum;
    std::int64_t count;
    int parameter;
    std::uint64_t cost;
  };
  // The costs follow count * (k + 1) + (sum >> k). For sum 100 and count 10, k = 3 costs 40 + 12 =
  // 52, against 55 for k = 2 and 56 for k = 4.
  const Case cases[] = {
      {50, 0, 0, 0},                    // no residuals
      {10, 10, 0, 20},                  // mean 1: k 0
      {100, 10, 3, 52},                 // log2(10) gives 3; 2 and 4 cost more
      {4u << 20, 4, 14, 4 * 15 + 256},  // capped at 14
  };
  for (const auto& c : cases) {
    const auto choice = riceParameter(c.sum, c.count);
    EXPECT_EQ(choice.parameter, c.parameter) << c.sum << "/" << c.count;
    EXPECT_EQ(choice.cost, c.cost) << c.sum << "/" << c.count;
  }
}

TEST(SampleConversion, RoundsHalvesUpAndClamps) {
  // Full scale is 32767. 0.5 gives 16383.5 and rounds to 16384, while -0.5 gives -16383.5 and
  // rounds up to -16383. So -1.0 becomes -32767, and -32768 appears only through clamping. NaN
  // must become 0.
  const std::pair<float, std::int16_t> cases[] = {
      {0.0f, 0},       {0.5f, 16384}, {-0.5f, -16383},    {0.25f, 8192},
      {-0.25f, -8192}, {1.0f, 32767}, {-1.0f, -32767},    {1.5f, 32767},
      {-1.5f, -32768}, {1e-30f, 0},   {std::nanf(""), 0}, {-1e9f, -32768},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(toInt16(in), out) << in;
}

}  // namespace
}  // namespace sondrel::media
