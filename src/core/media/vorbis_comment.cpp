/*
 * Serialises tags and a cover image into the bodies of FLAC metadata blocks. The comment body
 * collects the present fields in a fixed order and writes them with little-endian lengths. The
 * picture body uses big-endian numbers throughout.
 */
#include "core/media/vorbis_comment.h"

#include <string>
#include <utility>
#include <vector>

namespace sondrel::media {
namespace {

void appendLengthPrefixedLE(Bytes& out, std::string_view text) {
  appendU32LE(out, static_cast<std::uint32_t>(text.size()));
  appendText(out, text);
}

}  // namespace

Bytes buildVorbisComment(const TagRecord& tags, std::size_t limit) {
  // The views point into tags, so no text is copied until an entry is built.
  std::vector<std::pair<const char*, std::string_view>> fields;
  const auto add = [&](const char* name, const std::optional<std::string>& value) {
    if (present(value)) fields.emplace_back(name, *value);
  };
  add("TITLE", tags.title);
  add("ARTIST", tags.artist);
  add("ALBUM", tags.album);
  add("ALBUMARTIST", tags.albumArtist);
  if (present(tags.track)) {
    const auto number = trackNumberPart(*tags.track);
    const auto total = trackTotalPart(*tags.track);
    if (!number.empty()) fields.emplace_back("TRACKNUMBER", number);
    if (!total.empty()) fields.emplace_back("TRACKTOTAL", total);
  }
  add("DISCNUMBER", tags.disc);
  add("DATE", tags.year);
  add("ISRC", tags.isrc);
  add("LYRICS", tags.lyrics);

  Bytes entries;
  std::uint32_t count = 0;
  const std::size_t fixed = 4 + 7 + 4;  // vendor length, "Sondrel", count
  for (const auto& [name, value] : fields) {
    const std::string entry = std::string(name) + "=" + std::string(value);
    // The 4 is the entry's own length prefix. Only the field that does not fit is skipped: with a
    // limit of 30, TITLE=Ab brings the body to 15 + 4 + 8 = 27, and later fields are still tried.
    if (fixed + entries.size() + 4 + entry.size() > limit) continue;
    appendLengthPrefixedLE(entries, entry);
    ++count;
  }
  Bytes out;
  appendLengthPrefixedLE(out, "Sondrel");
  appendU32LE(out, count);
  appendBytes(out, entries);
  return out;
}

Bytes buildFlacPicture(const CoverImage& cover) {
  Bytes out;
  // Eight 4-byte numbers surround the two variable parts.
  out.reserve(32 + cover.mime.size() + cover.bytes.size());
  appendU32BE(out, 3);  // front cover
  appendU32BE(out, static_cast<std::uint32_t>(cover.mime.size()));
  appendText(out, cover.mime);
  for (int i = 0; i < 5; ++i) appendU32BE(out, 0);  // description, width, height, depth, colours
  appendU32BE(out, static_cast<std::uint32_t>(cover.bytes.size()));
  appendBytes(out, cover.bytes);
  return out;
}

}  // namespace sondrel::media
