#pragma once
// Metadata of M4A files: the udta/meta/ilst tree, written into a copy of the
// file with its chunk offsets corrected.

#include "core/media/mp4_boxes.h"
#include "core/media/tag_record.h"

namespace sondrel::media {

// True for an MP4 file: longer than 12 bytes with "ftyp" at byte 4.
bool isMp4(const Bytes& bytes);

// The udta box holding meta (hdlr "mdir", ilst with the present fields).
Bytes buildUdta(const TagRecord& tags);

// A copy of `file` whose movie header holds the new udta in place of any old
// one. Raises Mp4Error with kMp4Damaged or kMp4NoMovieHeader.
Bytes tagMp4(const Bytes& file, const TagRecord& tags);

}  // namespace sondrel::media
