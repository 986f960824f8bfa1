/*
 * Compares the tags from buildId3Tag with bytes written out by hand, then has outside readers
 * parse them in front of real MP3 frames. The byte tests share one layout: a 10-byte header,
 * frames from offset 10, and 512 zero bytes of padding. The choice of cover type from leading
 * bytes is checked here too.
 */
#include "core/media/id3_tag.h"

#include <gtest/gtest.h>

#include "core/media/cover_mime.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/media/format_tools.h"
#include "tests/unit/media/tag_fixtures.h"

namespace sondrel::media {
namespace {

using testing::TempFolder;

TEST(Id3Tag, EmptyRecordGivesHeaderAndPaddingOnly) {
  TagRecord empty;
  empty.title = "";  // empty counts as absent
  const Bytes tag = buildId3Tag(empty);
  // 10 header bytes plus 512 of padding. The size field leaves out the header and carries 7 bits
  // per byte, so 0x04, 0x00 reads as 4 * 128 = 512.
  ASSERT_EQ(tag.size(), 522u);
  EXPECT_EQ(Bytes(tag.begin(), tag.begin() + 10),
            (Bytes{'I', 'D', '3', 0x03, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}));
  EXPECT_TRUE(std::all_of(tag.begin() + 10, tag.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Id3Tag, TextFramesUseLatin1ForAsciiAndUtf16Otherwise) {
  struct Case {
    std::string title;
    Bytes frame;
  };
  // The frame size counts the encoding byte and any byte order mark: "Song" is 1 + 4 = 5, "Café"
  // is 1 + 2 + 4 * 2 = 11. Although é exists in Latin-1, only pure ASCII takes the one-byte form.
  const Case cases[] = {
      {"Song", {'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0x00, 'S', 'o', 'n', 'g'}},
      {"Cafe", {'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0x00, 'C', 'a', 'f', 'e'}},
      {"Café",
       {'T', 'I', 'T', '2', 0, 0, 0, 11, 0, 0, 0x01, 0xFF, 0xFE, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0}},
      // A character beyond the basic plane goes as its two surrogates.
      {"\xF0\x9F\x8E\xB5",
       {'T', 'I', 'T', '2', 0, 0, 0, 7, 0, 0, 0x01, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}},
  };
  for (const auto& c : cases) {
    TagRecord tags;
    tags.title = c.title;
    const Bytes tag = buildId3Tag(tags);
    EXPECT_EQ(Bytes(tag.begin() + 10, tag.begin() + 10 + c.frame.size()), c.frame) << c.title;
    EXPECT_EQ(tag.size(), 10 + c.frame.size() + 512) << c.title;
    const std::size_t size = c.frame.size() + 512;
    // For "Song" the size is 15 + 512 = 527, stored as 4 and 15.
    EXPECT_EQ(tag[8], (size >> 7) & 0x7F);
    EXPECT_EQ(tag[9], size & 0x7F);
  }
}

TEST(Id3Tag, SizeIsSynchsafe) {
  TagRecord tags;
  // 300000 bytes exceed the 16383 that two 7-bit bytes can hold, so the third byte comes into use.
  tags.cover = CoverImage{"image/jpeg", Bytes(300000, 0xAB)};
  const Bytes tag = buildId3Tag(tags);
  const std::size_t size = tag.size() - 10;
  EXPECT_EQ(
      Bytes(tag.begin() + 6, tag.begin() + 10),
      (Bytes{static_cast<std::uint8_t>(size >> 21), static_cast<std::uint8_t>((size >> 14) & 0x7F),
             static_cast<std::uint8_t>((size >> 7) & 0x7F),
             static_cast<std::uint8_t>(size & 0x7F)}));
}

TEST(CoverMime, ToldByTheFirstBytes) {
  EXPECT_EQ(coverMime({0x89, 0x50, 0x4E, 0x47}), "image/png");
  EXPECT_EQ(coverMime({0x52, 0x49, 0x46, 0x46}), "image/webp");
  EXPECT_EQ(coverMime({0xFF, 0xD8, 0xFF}), "image/jpeg");
  // A cut-off signature and empty input both fall back to JPEG.
  EXPECT_EQ(coverMime({0x89}), "image/jpeg");
  EXPECT_EQ(coverMime({}), "image/jpeg");
}

// Our tag in front of MP3 frames that ffmpeg made, read back by mutagen and ffprobe.
TEST(Id3Tag, ReadBackByMutagenAndFfprobe) {
  TempFolder folder;
  const auto plain = folder / "plain.mp3";
  // Without its own ID3v2 tag and Xing frame, ffmpeg's output leaves ours as the only leading tag.
  tools::runOk({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=0.3", "-c:a",
                "libmp3lame", "-id3v2_version", "0", "-write_xing", "0", plain});
  for (const auto& tags : {fullTags(), unicodeTags()}) {
    const auto path = folder / "tagged.mp3";
    Bytes file = buildId3Tag(tags);
    appendBytes(file, tools::readBytes(plain));
    tools::writeBytes(path, file);

    const auto read = tools::mutagenTags(path);
    EXPECT_EQ(read["version"], Json({2, 3, 0}));
    expectId3Frames(read["frames"], tags);

    const auto probed = tools::ffprobeTags(path);
    // The dereferences need both fixture records to set these fields.
    EXPECT_EQ(probed["title"], *tags.title);
    EXPECT_EQ(probed["artist"], *tags.artist);
    EXPECT_EQ(probed["album"], *tags.album);
    EXPECT_EQ(probed["album_artist"], *tags.albumArtist);
    EXPECT_EQ(probed["track"], *tags.track);
    EXPECT_EQ(probed["disc"], *tags.disc);
    EXPECT_EQ(probed["date"], *tags.year);
  }
}

}  // namespace
}  // namespace sondrel::media
