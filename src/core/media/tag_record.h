#pragma once
// The metadata of one track as the encoders see it. A field counts only when
// it holds a non-empty text (or, for the cover, an image).

#include <optional>
#include <string>
#include <string_view>

#include "core/media/bytes.h"

namespace sondrel::media {

struct CoverImage {
  std::string mime;  // "image/png", "image/webp" or "image/jpeg"
  Bytes bytes;       // the image file as fetched, never re-encoded
};

struct TagRecord {
  std::optional<std::string> title;
  std::optional<std::string> artist;  // all track artists joined with ", "
  std::optional<std::string> album;
  std::optional<std::string> albumArtist;
  std::optional<std::string> track;  // "7/12", or "7" when the total is unknown
  std::optional<std::string> disc;
  std::optional<std::string> year;
  std::optional<std::string> isrc;
  std::optional<CoverImage> cover;
  std::optional<std::string> lyrics;  // plain, unsynchronised
};

inline bool present(const std::optional<std::string>& field) {
  return field.has_value() && !field->empty();
}

// The parts of `track` before and after its first "/" (the latter empty
// when there is no slash).
std::string_view trackNumberPart(std::string_view track);
std::string_view trackTotalPart(std::string_view track);

}  // namespace sondrel::media
