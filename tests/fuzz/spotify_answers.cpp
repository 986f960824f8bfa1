// Spotify's answers read into slices and pages. The input is one JSON object
// with each answer under its own key: "album" (albumUnion), "playlist"
// (playlistV2), "artist" (artistUnion or the overview), "entity" (an embed
// page's entity) and "search" (searchV2).

#include "core/catalogue/spotify_answers.h"

#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel;
using namespace sondrel::catalogue;
using sondrel::fuzz::require;

namespace {

template <class T>
void checkSlice(const ListSlice<T>& slice, std::int64_t offset) {
  require(!slice.next || *slice.next > offset, "a next slice lies past this one");
  for (const auto& entry : slice.items) require(!entry.id.empty(), "every entry has an id");
  dumpJson(Json(slice));
}

void checkPage(const CataloguePage& page) {
  for (const Track& track : page.tracks) require(!track.id.empty(), "every track has an id");
  require(!page.nextOffset || *page.nextOffset > 0, "more tracks lie past the first");
  dumpJson(Json(page));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json input = parseJson(sondrel::fuzz::textOf(data, size));
  const std::int64_t offset = integerOf(jsonAt(input, "offset")).value_or(0) & 0xFFFF;
  const Json& album = jsonAt(input, "album");
  const Json& entity = jsonAt(input, "entity");

  const ListSlice<Track> tracks = albumTracksSlice(album, offset);
  checkSlice(tracks, offset);
  checkSlice(playlistTracksSlice(jsonAt(input, "playlist"), offset), offset);
  checkSlice(releasesSlice(jsonAt(input, "artist"), offset), offset);

  checkPage(albumPage("2noRn2Aes5aoNVsU6iWThc", entity, tracks, textOf(jsonAt(input, "date"))));
  checkPage(albumPage("2noRn2Aes5aoNVsU6iWThc", entity, std::nullopt, std::nullopt));
  checkPage(playlistPage("37i9dQZF1DXcBWIGoYBM5M", entity, std::nullopt));
  checkPage(artistFromOverview(jsonAt(input, "artist")));
  checkPage(artistFromEmbed(entity));
  checkPage(searchPage("query", jsonAt(input, "search")));
  return 0;
}
