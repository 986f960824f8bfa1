/*
 * Checks the RIFF bytes made for WAV tags at two levels: literal chunk layouts first, then whole
 * WAV files read back by mutagen and ffprobe. wavFile assembles those files from the same
 * riffChunk, buildRiffInfo and buildId3Tag functions, so the outside readers are what confirms the
 * layout.
 */
#include "core/media/riff_info.h"

#include <gtest/gtest.h>

#include "core/media/id3_tag.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/format_tools.h"
#include "tests/unit/media/tag_fixtures.h"

namespace sondrel::media {
namespace {

using testing::TempFolder;

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

TEST(RiffInfo, ChunksPadOddDataWithoutCountingIt) {
  EXPECT_EQ(riffChunk("abcd", {1, 2, 3}), (Bytes{'a', 'b', 'c', 'd', 3, 0, 0, 0, 1, 2, 3, 0}));
  EXPECT_EQ(riffChunk("abcd", {1, 2}), (Bytes{'a', 'b', 'c', 'd', 2, 0, 0, 0, 1, 2}));
  EXPECT_EQ(riffChunk("abcd", {}), (Bytes{'a', 'b', 'c', 'd', 0, 0, 0, 0}));
}

TEST(RiffInfo, ListHoldsThePresentFieldsInOrder) {
  EXPECT_EQ(buildRiffInfo({}), (Bytes{'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'}));

  TagRecord tags;
  tags.title = "Song";
  tags.album = "";  // absent
  tags.year = "2024";
  tags.track = "7/12";
  Bytes expected = text("LIST");
  // The LIST size counts the four bytes of INFO plus whole subchunks. INAM takes 4 + 4 + 5 (text
  // with its NUL) + 1 pad = 14 bytes, though its own size field says 5.
  appendU32LE(expected, 4 + 14 + 14 + 10);
  appendBytes(expected, text("INFO"));
  appendBytes(expected, text(std::string_view("INAM\x05\0\0\0Song\0\0", 14)));
  // The literal is split because \0 followed by the digit 2 would read as one octal escape.
  appendBytes(expected, text(std::string_view("ICRD\x05\0\0\0"
                                              "2024\0\0",
                                              14)));
  appendBytes(expected, text(std::string_view("ITRK\x02\0\0\0"
                                              "7\0",
                                              10)));
  EXPECT_EQ(buildRiffInfo(tags), expected);
}

// fmt, LIST, data and, when given, the ID3 tag in an "id3 " chunk.
Bytes wavFile(const TagRecord& tags, bool withId3) {
  Bytes format;
  // Each 32-bit write packs two little-endian 16-bit fields, low half first: here PCM format 1 and
  // 2 channels.
  appendU32LE(format, 1 | (2 << 16));
  appendU32LE(format, 44100);
  appendU32LE(format, 44100 * 4);
  appendU32LE(format, 4 | (16 << 16));
  Bytes wave = text("WAVE");
  appendBytes(wave, riffChunk("fmt ", format));
  appendBytes(wave, buildRiffInfo(tags));
  // At 176400 bytes a second this is a quarter second of silence.
  appendBytes(wave, riffChunk("data", Bytes(44100, 0)));
  if (withId3) appendBytes(wave, riffChunk("id3 ", buildId3Tag(tags)));
  return riffChunk("RIFF", wave);
}

TEST(RiffInfo, WavTagsReadBackByMutagenAndFfprobe) {
  TempFolder folder;
  for (const auto& tags : {fullTags(), unicodeTags()}) {
    const auto path = folder / "tagged.wav";
    tools::writeBytes(path, wavFile(tags, true));
    expectId3Frames(tools::mutagenTags(path)["frames"], tags);

    // With no ID3 chunk in this file, the values ffprobe reports can come only from the LIST.
    const auto infoOnly = folder / "info.wav";
    tools::writeBytes(infoOnly, wavFile(tags, false));
    const auto probed = tools::ffprobeTags(infoOnly);
    EXPECT_EQ(probed["title"], *tags.title);
    EXPECT_EQ(probed["artist"], *tags.artist);
    EXPECT_EQ(probed["album"], *tags.album);
    EXPECT_EQ(probed["date"], *tags.year);
    // ITRK carries the number alone, so "7/12" reads back as 7.
    EXPECT_EQ(probed["track"], "7");
  }
}

}  // namespace
}  // namespace sondrel::media
