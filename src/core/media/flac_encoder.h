#pragma once
// A complete FLAC file in memory: 16-bit samples, blocks of 4096, fixed
// predictors, STREAMINFO, the tags as VORBIS_COMMENT and the cover as PICTURE.

#include <vector>

#include "core/media/tag_record.h"

namespace sondrel::media {

// 1 or 2 planar channels of equal length, samples nominally -1..1, converted
// with toInt16. Raises std::invalid_argument for any other channel layout.
Bytes encodeFlac(const std::vector<std::vector<float>>& channels, int sampleRate,
                 const TagRecord& tags);

}  // namespace sondrel::media
