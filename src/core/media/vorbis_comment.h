#pragma once
// Bodies of the FLAC VORBIS_COMMENT and PICTURE metadata blocks (without
// their block headers, which the FLAC encoder writes).

#include <cstdint>

#include "core/media/tag_record.h"

namespace sondrel::media {

// Fields that would take the body past `limit` bytes are left out.
Bytes buildVorbisComment(const TagRecord& tags, std::size_t limit = SIZE_MAX);
Bytes buildFlacPicture(const CoverImage& cover);

}  // namespace sondrel::media
