#pragma once
// RIFF chunks and the LIST/INFO chunk of WAV files.

#include <string_view>

#include "core/media/tag_record.h"

namespace sondrel::media {

// The 4-character id, the little-endian length, the data and, after odd-length
// data, one zero byte that the length does not count.
Bytes riffChunk(std::string_view id, const Bytes& data);

// "LIST" of type "INFO" with INAM, IART, IPRD, ICRD and ITRK for the present
// fields; written even when it holds nothing but "INFO".
Bytes buildRiffInfo(const TagRecord& tags);

}  // namespace sondrel::media
