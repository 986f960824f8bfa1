#pragma once
// ID3v2.3 tags, put in front of MP3 data and into a WAV file's "id3 " chunk.

#include "core/media/tag_record.h"

namespace sondrel::media {

// A complete tag: header, one frame per present field, 512 bytes of padding.
Bytes buildId3Tag(const TagRecord& tags);

}  // namespace sondrel::media
