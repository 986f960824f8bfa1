/*
 * Builds two sample tag records and compares the frames a reader found in an ID3 tag with the
 * record it was built from. The expected frames are derived from the record's present fields, and
 * a final count catches frames nobody asked for. A new tag field that gets its own frame therefore
 * needs an entry here too, or that count no longer matches.
 */
#include "tests/unit/media/tag_fixtures.h"

#include <gtest/gtest.h>

namespace sondrel::media {

TagRecord fullTags() {
  TagRecord tags;
  tags.title = "Song";
  tags.artist = "Ann, Bob";
  tags.album = "Album";
  tags.albumArtist = "Ann";
  tags.track = "7/12";
  tags.disc = "2";
  tags.year = "2024";
  tags.isrc = "GBAYE0601690";
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Stepping by 7 passes through all 256 byte values, zero included, before repeating, so a cover
  // cut at a NUL or altered as text would show up.
  for (int i = 0; i < 301; ++i) png.push_back(static_cast<std::uint8_t>(i * 7));
  tags.cover = CoverImage{"image/png", png};
  tags.lyrics = "First line\nSecond line";
  return tags;
}

TagRecord unicodeTags() {
  TagRecord tags;
  tags.title = "Café";
  tags.artist = "Björk, 坂本龍一";
  // The last character takes four UTF-8 bytes and needs a surrogate pair in UTF-16.
  tags.album = "Ünïcode \xF0\x9F\x8E\xB5";
  tags.albumArtist = "Björk";
  tags.track = "7";
  tags.disc = "1";
  tags.year = "1999";
  tags.isrc = "USRC17607839";
  Bytes webp = {'R', 'I', 'F', 'F', 0x10, 0, 0, 0, 'W', 'E', 'B', 'P'};
  for (int i = 0; i < 40; ++i) webp.push_back(static_cast<std::uint8_t>(255 - i));
  tags.cover = CoverImage{"image/webp", webp};
  tags.lyrics = "Ça va\n日本語";
  return tags;
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

void expectId3Frames(const Json& read, const TagRecord& tags) {
  // A missing frame reads as null here rather than tripping the JSON library.
  Json frames = read.is_object() ? read : Json::object();
  // Count before the lookups below: operator[] on a mutable JSON object adds a null entry for each
  // missing key, which would inflate the size.
  const std::size_t found = frames.size();
  const std::pair<const char*, const std::optional<std::string>*> texts[] = {
      {"TIT2", &tags.title},       {"TPE1", &tags.artist}, {"TALB", &tags.album},
      {"TPE2", &tags.albumArtist}, {"TRCK", &tags.track},  {"TPOS", &tags.disc},
      {"TYER", &tags.year},        {"TSRC", &tags.isrc},
  };
  std::size_t expected = 0;
  for (const auto& [id, field] : texts) {
    if (!present(*field)) continue;
    ++expected;
    // One byte of 0x80 or above switches the expected encoding from 0 to 1 (UTF-16). "Café" would
    // fit Latin-1 but still counts as non-ASCII.
    const bool ascii = std::all_of(field->value().begin(), field->value().end(),
                                   [](unsigned char c) { return c < 0x80; });
    EXPECT_EQ(frames[id]["text"], Json::array({**field})) << id;
    EXPECT_EQ(frames[id]["encoding"], ascii ? 0 : 1) << id;
  }
  if (tags.cover) {
    ++expected;
    EXPECT_EQ(frames["APIC"]["mime"], tags.cover->mime);
    EXPECT_EQ(frames["APIC"]["type"], 3);
    EXPECT_EQ(frames["APIC"]["desc"], "");
    EXPECT_EQ(frames["APIC"]["data"], hex(tags.cover->bytes));
  }
  if (present(tags.lyrics)) {
    ++expected;
    EXPECT_EQ(frames["USLT"]["lang"], "eng");
    EXPECT_EQ(frames["USLT"]["desc"], "");
    EXPECT_EQ(frames["USLT"]["text"], *tags.lyrics);
  }
  EXPECT_EQ(found, expected) << read.dump();
}

}  // namespace sondrel::media
