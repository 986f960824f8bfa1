/*
 * Packs tags into a RIFF LIST chunk: each non-empty value becomes a zero-terminated text in a
 * chunk of its own, and the collected chunks are wrapped by the same function.
 */
#include "core/media/riff_info.h"

#include <optional>
#include <string>

namespace sondrel::media {

Bytes riffChunk(std::string_view id, const Bytes& data) {
  Bytes out;
  // Eight header bytes plus room for a pad byte.
  out.reserve(9 + data.size());
  appendText(out, id);
  appendU32LE(out, static_cast<std::uint32_t>(data.size()));
  appendBytes(out, data);
  if (data.size() % 2 == 1) out.push_back(0);
  return out;
}

Bytes buildRiffInfo(const TagRecord& tags) {
  Bytes list;
  appendText(list, "INFO");
  const auto add = [&](std::string_view id, std::string_view value) {
    if (value.empty()) return;
    Bytes text(value.begin(), value.end());
    // The terminator counts in the length: "Ab" is stored with length 3 and then padded to 4.
    text.push_back(0);
    appendBytes(list, riffChunk(id, text));
  };
  const auto text = [](const std::optional<std::string>& field) {
    return present(field) ? std::string_view(*field) : std::string_view();
  };
  add("INAM", text(tags.title));
  add("IART", text(tags.artist));
  add("IPRD", text(tags.album));
  add("ICRD", text(tags.year));
  add("ITRK", trackNumberPart(text(tags.track)));
  return riffChunk("LIST", list);
}

}  // namespace sondrel::media
