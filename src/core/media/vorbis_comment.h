#pragma once
// Bodies of the FLAC VORBIS_COMMENT and PICTURE metadata blocks (without
// their block headers, which the FLAC encoder writes).

#include "core/media/tag_record.h"

namespace sondrel::media {

Bytes buildVorbisComment(const TagRecord& tags);
Bytes buildFlacPicture(const CoverImage& cover);

}  // namespace sondrel::media
