#pragma once
// Tag records used across the format tests, and what readers should find.

#include <string>

#include "core/media/tag_record.h"
#include "core/runtime/json.h"

namespace sondrel::media {

// Every field, ASCII only, a PNG cover and a "7/12" track.
TagRecord fullTags();
// Every field with accents, CJK and a character beyond the basic plane, a
// WebP cover and a track number without total.
TagRecord unicodeTags();

std::string hex(const Bytes& bytes);

// The frames of dump_tags.py for an ID3 tag built from `tags`.
void expectId3Frames(const Json& read, const TagRecord& tags);

}  // namespace sondrel::media
