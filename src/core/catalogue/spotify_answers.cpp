/*
 * Maps Spotify's JSON answers onto the catalogue's records. Small builders turn one entry into a
 * record or refuse it, and the slice, hit and embed readers run them over whole lists and drop
 * what was refused. The page functions add the heading fields. Album and playlist pages take their
 * tracks from a first slice if there is one, else from the shorter list in the embed page. No
 * state is kept between calls.
 */
#include "core/catalogue/spotify_answers.h"

#include "core/catalogue/spotify_mapping.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {

using namespace spotify;

namespace {

// An embed list with at least this many entries counts as full, so the page is given a next
// offset.
constexpr int kEmbedPageSize = 100;

// Entries that build refuses are left out, but makeSlice still gets the raw number of items. With
// 50 items of which 2 are refused, it receives 48 records and a count of 50, so positions in the
// service's list are not lost.
template <class T, class Build>
ListSlice<T> readSlice(const Json& list, std::int64_t offset, Build build) {
  const Json& items = listOf(jsonAt(list, "items"));
  std::vector<T> built;
  for (const auto& item : items) {
    if (auto record = build(item)) built.push_back(std::move(*record));
  }
  return makeSlice(std::move(built), offset, static_cast<std::int64_t>(items.size()),
                   integerOf(jsonAt(list, "totalCount")));
}

// Each discography entry wraps a list of releases, and only the first of them is read. A release
// needs a name and an id, which may come from its uri; the other fields may be absent.
std::optional<Release> releaseFrom(const Json& item) {
  const Json& release = jsonAt(item, "releases", "items", 0);
  auto id = textOf(jsonAt(release, "id"));
  if (!id) id = idFromUri(jsonAt(release, "uri"));
  auto name = textOf(jsonAt(release, "name"));
  if (!id || !name) return std::nullopt;
  Release result;
  result.id = *id;
  result.name = *name;
  result.type = textOf(jsonAt(release, "type"));
  result.cover = largestImage(jsonAt(release, "coverArt", "sources"));
  if (auto year = integerOf(jsonAt(release, "date", "year"))) result.year = static_cast<int>(*year);
  if (auto count = integerOf(jsonAt(release, "tracks", "totalCount"))) {
    result.totalTracks = static_cast<int>(*count);
  }
  return result;
}

std::optional<std::string> firstText(const Json& entity, const char* key, const char* other) {
  auto text = textOf(jsonAt(entity, key));
  return text ? text : textOf(jsonAt(entity, other));
}

// Only the id is required here. A hit without a title is kept under a placeholder, while one with
// neither id nor usable uri is dropped.
std::optional<Track> searchHit(const Json& item) {
  const Json& data = jsonAt(item, "item", "data");
  auto id = textOf(jsonAt(data, "id"));
  if (!id) id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  const Json& album = jsonAt(data, "albumOfTrack");
  Track track;
  track.id = *id;
  track.title = textOf(jsonAt(data, "name")).value_or("Unknown title");
  track.artists = queryArtists(data);
  track.album = textOf(jsonAt(album, "name"));
  track.albumId = textOf(jsonAt(album, "id"));
  if (!track.albumId) track.albumId = idFromUri(jsonAt(album, "uri"));
  track.durationMs = integerOf(jsonAt(data, "duration", "totalMilliseconds"));
  const Json& covers = jsonAt(album, "coverArt", "sources");
  track.cover = largestImage(covers);
  track.thumbnail = thumbnailImage(covers);
  track.explicit_ = isExplicit(data);
  track.playcount = countOf(jsonAt(data, "playcount"));
  return track;
}

std::optional<SearchArtist> artistHit(const Json& item) {
  const Json& data = jsonAt(item, "data");
  auto id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  return SearchArtist{*id, textOf(jsonAt(data, "profile", "name")).value_or("Unknown artist"),
                      largestImage(jsonAt(data, "visuals", "avatarImage", "sources"))};
}

std::optional<SearchAlbum> albumHit(const Json& item) {
  const Json& data = jsonAt(item, "data");
  auto id = idFromUri(jsonAt(data, "uri"));
  if (!id) return std::nullopt;
  std::string subtitle = joinArtistNames(queryArtists(data));
  // The separator is added only after artist names: "Name · 1999" with an artist, plain "1999"
  // without one.
  if (auto year = integerOf(jsonAt(data, "date", "year"))) {
    subtitle += (subtitle.empty() ? "" : " · ") + std::to_string(*year);
  }
  return SearchAlbum{*id, textOf(jsonAt(data, "name")).value_or("Untitled"), subtitle,
                     largestImage(jsonAt(data, "coverArt", "sources"))};
}

template <class T, class Build>
std::vector<T> hits(const Json& list, Build build) {
  std::vector<T> found;
  for (const auto& item : listOf(jsonAt(list, "items"))) {
    if (auto hit = build(item)) found.push_back(std::move(*hit));
  }
  return found;
}

std::vector<Track> embedTracks(const Json& entity, const Track& context) {
  std::vector<Track> tracks;
  int position = 0;
  for (const auto& entry : listOf(jsonAt(entity, "trackList"))) {
    if (auto track = embedListEntry(entry, context, position)) tracks.push_back(std::move(*track));
    // Counts refused entries too, so the tracks after an unreadable one keep their place in the
    // list. If the second of three entries is refused, the others are built with positions 0 and
    // 2.
    ++position;
  }
  return tracks;
}

// Without a first slice the embed page stands in; more may be loadable when
// it was full.
void fillTracks(CataloguePage& page, const std::optional<ListSlice<Track>>& slice,
                std::vector<Track> fallback, std::size_t embedEntries) {
  if (slice) {
    page.total = slice->total;
    page.tracks = slice->items;
    page.nextOffset = slice->next;
    return;
  }
  // The total counts the tracks that could be built, while the next offset counts the raw entries.
  // With 100 entries of which 2 were refused, the total is 98 and loading goes on from 100, so the
  // last two are not fetched again.
  page.total = static_cast<std::int64_t>(fallback.size());
  page.tracks = std::move(fallback);
  if (embedEntries >= kEmbedPageSize) page.nextOffset = static_cast<std::int64_t>(embedEntries);
}

}  // namespace

ListSlice<Track> albumTracksSlice(const Json& album, std::int64_t offset) {
  return readSlice<Track>(jsonAt(album, "tracksV2"), offset, albumTracksEntry);
}

ListSlice<Track> playlistTracksSlice(const Json& playlist, std::int64_t offset) {
  return readSlice<Track>(jsonAt(playlist, "content"), offset, playlistEntry);
}

ListSlice<Release> releasesSlice(const Json& artist, std::int64_t offset) {
  return readSlice<Release>(jsonAt(artist, "discography", "all"), offset, releaseFrom);
}

// No id is passed in, so unlike the album and playlist pages this one leaves kind, key and id
// unset. The same holds for artistFromEmbed.
CataloguePage artistFromOverview(const Json& artist) {
  const Json& header = jsonAt(artist, "headerImage", "data");
  const Json& avatar = jsonAt(artist, "visuals", "avatarImage");
  CataloguePage page;
  page.title = textOf(jsonAt(artist, "profile", "name")).value_or("Unknown artist");
  page.verified = jsonAt(artist, "profile", "verified") == true;
  page.image = largestImage(jsonAt(header, "sources"));
  // The wide header image is preferred and the avatar fills in for it. The avatar is also stored
  // on its own below, so a caller can choose it even when a header exists.
  if (!page.image) page.image = largestImage(jsonAt(avatar, "sources"));
  page.avatar = largestImage(jsonAt(avatar, "sources"));
  page.color = textOf(jsonAt(header, "extractedColors", "colorRaw", "hex"));
  if (!page.color) page.color = textOf(jsonAt(avatar, "extractedColors", "colorRaw", "hex"));
  page.monthlyListeners = integerOf(jsonAt(artist, "stats", "monthlyListeners"));
  std::vector<Track> top;
  for (const auto& item : listOf(jsonAt(artist, "discography", "topTracks", "items"))) {
    if (auto track = artistTopTrack(item)) top.push_back(std::move(*track));
  }
  page.topTracks = std::move(top);
  return page;
}

CataloguePage artistFromEmbed(const Json& entity) {
  CataloguePage page;
  page.title = firstText(entity, "title", "name").value_or("Unknown artist");
  page.image = largestImage(jsonAt(entity, "visualIdentity", "image"));
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  // The empty context means that these tracks get no album details: an artist's top tracks need
  // not share an album.
  page.topTracks = embedTracks(entity, Track{});
  return page;
}

// The slice is taken by value because its tracks are completed in place before they go into the
// page.
CataloguePage albumPage(const std::string& id, const Json& entity,
                        std::optional<ListSlice<Track>> slice, std::optional<std::string> date) {
  const Json& images = jsonAt(entity, "visualIdentity", "image");
  auto cover = largestImage(images);
  if (!cover) cover = largestImage(jsonAt(entity, "coverArt", "sources"));

  // What all tracks of the album have in common. It completes the tracks of a slice and is also
  // the base for tracks built from the embed list, so both routes carry the same album details.
  Track context;
  context.album = firstText(entity, "title", "name");
  context.albumId = id;
  context.albumArtist = textOf(jsonAt(entity, "subtitle"));
  context.cover = cover;
  context.thumbnail = thumbnailImage(images);
  if (!context.thumbnail) context.thumbnail = cover;
  context.date = date;
  context.year = yearOf(date);

  if (slice) {
    for (auto& track : slice->items) {
      layOver(track, context, true);
      // The count is that of the whole album, not of this slice: 100 tracks out of 130 are each
      // marked with 130.
      track.tracksCount = static_cast<int>(slice->total);
    }
  }

  CataloguePage page;
  page.kind = "album";
  page.key = "album:" + id;
  page.id = id;
  page.title = firstText(entity, "title", "name").value_or("Untitled");
  page.subtitle = textOf(jsonAt(entity, "subtitle"));
  page.image = cover;
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  page.year = context.year;
  // The embed tracks are built even when a slice came; fillTracks then ignores them. The raw size
  // of the list goes along separately because refused entries no longer show in the built tracks.
  fillTracks(page, slice, embedTracks(entity, context), listOf(jsonAt(entity, "trackList")).size());
  return page;
}

CataloguePage playlistPage(const std::string& id, const Json& entity,
                           std::optional<ListSlice<Track>> slice) {
  CataloguePage page;
  page.kind = "playlist";
  page.key = "playlist:" + id;
  page.id = id;
  page.title = firstText(entity, "title", "name").value_or("Playlist");
  page.subtitle = textOf(jsonAt(entity, "subtitle"));
  // The order is the reverse of albumPage: the cover art comes first and the visual identity's
  // image is the fallback.
  page.image = largestImage(jsonAt(entity, "coverArt", "sources"));
  if (!page.image) page.image = largestImage(jsonAt(entity, "visualIdentity", "image"));
  page.color = colourOf(jsonAt(entity, "visualIdentity", "backgroundBase"));
  fillTracks(page, slice, embedTracks(entity, Track{}), listOf(jsonAt(entity, "trackList")).size());
  return page;
}

CataloguePage searchPage(const std::string& query, const Json& answer) {
  CataloguePage page;
  page.kind = "search";
  page.key = "search:" + query;
  page.title = query;
  page.query = query;
  // Track hits lie one level deeper, under "item" and "data", than artist and album hits, which
  // lie under "data". The three lists therefore need builders of their own.
  page.tracks = hits<Track>(jsonAt(answer, "tracksV2"), searchHit);
  page.artists = hits<SearchArtist>(jsonAt(answer, "artists"), artistHit);
  page.albums = hits<SearchAlbum>(jsonAt(answer, "albumsV2"), albumHit);
  return page;
}

}  // namespace sondrel::catalogue
