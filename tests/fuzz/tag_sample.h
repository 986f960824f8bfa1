#pragma once
// Tag records for the writers' fuzz targets: every field present, or every
// field taken from the fuzzer's input.

#include <fuzzer/FuzzedDataProvider.h>

#include "core/media/tag_record.h"

namespace sondrel::fuzz {

inline media::TagRecord fullTags() {
  media::TagRecord tags;
  tags.title = "Song";
  tags.artist = "Ann, Bob";
  tags.album = "Album";
  tags.albumArtist = "Ann";
  tags.track = "7/12";
  tags.disc = "2";
  tags.year = "2024";
  tags.isrc = "GBAYE0601690";
  tags.cover = media::CoverImage{"image/png", media::Bytes(300, 0x89)};
  tags.lyrics = "First line\nSecond line";
  return tags;
}

// Each field absent, empty or any text, lengths up to what the input holds.
inline media::TagRecord tagsFrom(FuzzedDataProvider& input) {
  auto field = [&]() -> std::optional<std::string> {
    if (!input.ConsumeBool()) return std::nullopt;
    return input.ConsumeRandomLengthString();
  };
  media::TagRecord tags;
  tags.title = field();
  tags.artist = field();
  tags.album = field();
  tags.albumArtist = field();
  tags.track = field();
  tags.disc = field();
  tags.year = field();
  tags.isrc = field();
  tags.lyrics = field();
  if (input.ConsumeBool()) {
    media::CoverImage cover;
    cover.mime = input.ConsumeRandomLengthString(64);
    const std::string bytes = input.ConsumeRandomLengthString();
    cover.bytes.assign(bytes.begin(), bytes.end());
    tags.cover = std::move(cover);
  }
  return tags;
}

}  // namespace sondrel::fuzz
