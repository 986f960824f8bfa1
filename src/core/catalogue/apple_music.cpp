/*
 * Builds catalogue pages and tracks from the HTML of Apple Music song, album and playlist pages.
 * An opening goes through the page cache to a fetch, whose body is narrowed to the server sections
 * and the schema object that match the link; a one-track page or a list page is assembled from
 * these. Server data is asked first for the title, artists, cover and count, and the schema object
 * fills gaps. Completing a track and finding a preview reopen pages through the same cache.
 * Opening and parsing throw on failure, while those two helpers catch standard exceptions and
 * return what they have.
 */
#include "core/catalogue/apple_music.h"

#include <algorithm>
#include <stdexcept>

#include "core/catalogue/apple_page_data.h"
#include "core/catalogue/apple_track_builder.h"
#include "core/catalogue/catalogue_caches.h"
#include "core/catalogue/service_hosts.h"
#include "core/runtime/http.h"
#include "core/runtime/json_path.h"

namespace sondrel::catalogue {
namespace {

using apple::TrackContext;

// Carries a message written for the user, so keep its texts readable outside the code.
class AppleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// "@type" may be one text or a list of texts. In a list one accepted entry is enough, so
// ["Product", "MusicAlbum"] passes for an album.
bool typeAccepted(const Json& object, const std::string& kind) {
  auto accepts = [&](const std::string& type) {
    if (kind == "song") return type == "MusicComposition" || type == "MusicRecording";
    if (kind == "album") return type == "MusicAlbum";
    if (kind == "playlist") return type == "MusicPlaylist";
    return false;
  };
  const auto& type = jsonAt(object, "@type");
  if (auto text = textOf(type)) return accepts(*text);
  for (const auto& entry : listOf(type)) {
    if (auto text = textOf(entry); text && accepts(*text)) return true;
  }
  return false;
}

// The parts of a page that every kind reads.
struct ItemPage {
  AppleLink link;
  // Stays an empty array when no server entry matches the link, which leaves the schema object as
  // the other source.
  Json sections = Json::array();
  Json schema;  // null when none matched
  std::string key;
  // In the form that splitAppleId takes apart again; listPage also hands it to an album's tracks
  // as their album id.
  std::string pageId;
};

// Picks the server entry and the schema object independently, so a page that has just one of them
// can still be read.
ItemPage readItemPage(const AppleLink& link, std::string_view html) {
  auto data = apple::readPageData(html);
  ItemPage page;
  page.link = link;
  for (const auto& entry : listOf(jsonAt(data.serverData, "data"))) {
    const auto& descriptor = jsonAt(entry, "intent", "contentDescriptor");
    auto storefront = textOf(jsonAt(descriptor, "locale", "storefront"));
    // An entry that names no storefront is accepted, but one that names another storefront is not.
    // The first match wins.
    if (apple::describes(descriptor, link.kind, link.id) &&
        (!storefront || *storefront == link.storefront)) {
      page.sections = listOf(jsonAt(entry, "data", "sections"));
      break;
    }
  }
  for (const auto& object : data.schemaObjects) {
    auto url = textOf(jsonAt(object, "url"));
    auto objectLink = url ? parseAppleLink(*url) : std::nullopt;
    // Stricter than the server data test: the object's own address must parse to the same kind, id
    // and storefront, and its type must suit the kind.
    if (!objectLink || objectLink->kind != link.kind || objectLink->id != link.id ||
        objectLink->storefront != link.storefront || !typeAccepted(object, link.kind)) {
      continue;
    }
    page.schema = object;
    const auto& audio = jsonAt(object, "audio");
    // A song's object may wrap the recording in "audio", and the recording then takes its place.
    // The reference points into the loop's object, not into page.schema, so the assignment above
    // does not disturb it.
    if (link.kind == "song" && textOf(jsonAt(audio, "@type")) == "MusicRecording") {
      page.schema = audio;
    }
    break;
  }
  // The key says "track" for a song while the page id names no kind: song 42 in "us" has the key
  // "apple:track:us:42" and the id "apple:us:42".
  page.key = "apple:" + std::string(link.kind == "song" ? "track" : link.kind) + ":" +
             link.storefront + ":" + link.id;
  page.pageId = "apple:" + link.storefront + ":" + link.id;
  return page;
}

// The items of the sections of one kind, in order.
std::vector<Json> sectionItems(const Json& sections, const std::string& itemKind) {
  std::vector<Json> items;
  for (const auto& section : listOf(sections)) {
    if (textOf(jsonAt(section, "itemKind")) != itemKind) continue;
    for (const auto& item : listOf(jsonAt(section, "items"))) items.push_back(item);
  }
  return items;
}

// Imitates the shape of a page's own song item, so that the same id lookups and track builder work
// on it. The title is left out when unknown rather than set to an empty text.
Json bareSongItem(const std::string& id, std::optional<std::string> title) {
  Json item = {{"contentDescriptor", {{"kind", "song"}, {"identifiers", {{"storeAdamID", id}}}}}};
  if (title) item["title"] = *title;
  return item;
}

CataloguePage songPage(const ItemPage& page) {
  Json header;
  for (const auto& item : sectionItems(page.sections, "songDetailHeader")) {
    if (apple::describes(jsonAt(item, "contentDescriptor"), "song", page.link.id)) {
      header = item;
      break;
    }
  }
  if (header.is_null()) header = bareSongItem(page.link.id, std::nullopt);
  TrackContext context;
  context.schemaTrack = page.schema;
  auto track = apple::buildTrack(header, page.link.storefront, context);
  if (!track) {
    throw AppleError(
        "Apple Music\u2019s page for this song doesn\u2019t show enough to download it.");
  }
  CataloguePage result;
  result.kind = "track";
  result.key = page.key;
  result.id = page.pageId;
  result.title = track->title;
  result.subtitle = joinArtistNames(track->artists);
  result.image = track->cover;
  result.color = apple::artworkColor(jsonAt(header, "artwork"));
  result.year = track->year;
  result.total = 1;
  // Moved last, because the lines above still read the track.
  result.tracks.push_back(std::move(*track));
  return result;
}

// The count the page states: header, then schema, then the footer's text.
std::optional<std::int64_t> statedCount(const ItemPage& page, const Json& header) {
  if (auto count = apple::countOf(jsonAt(header, "trackCount"))) return count;
  if (auto count = apple::countOf(jsonAt(page.schema, "numTracks"))) return count;
  std::optional<std::int64_t> found;
  for (const auto& item : sectionItems(page.sections, "containerDetailTracklistFooterLockup")) {
    if (!apple::describes(jsonAt(item, "contentDescriptor"), page.link.kind, page.link.id)) {
      continue;
    }
    if (auto description = textOf(jsonAt(item, "description"))) {
      // A later matching footer replaces an earlier one, so the last readable count stands.
      if (auto count = apple::statedCountIn(*description)) found = count;
    }
  }
  return found;
}

// The schema's track entries that are songs of this storefront, by song id,
// in the order listed.
std::vector<std::pair<std::string, Json>> schemaTracks(const ItemPage& page) {
  std::vector<std::pair<std::string, Json>> tracks;
  // Both spellings of the list are read, one after the other, into one result.
  for (const char* list : {"tracks", "track"}) {
    for (const auto& entry : listOf(jsonAt(page.schema, list))) {
      auto url = textOf(jsonAt(entry, "url"));
      auto link = url ? parseAppleLink(*url) : std::nullopt;
      if (!link || link->kind != "song" || link->storefront != page.link.storefront) continue;
      // A song listed twice keeps its first entry and position, so an id matches at most one entry
      // when listPage looks it up.
      bool known = std::any_of(tracks.begin(), tracks.end(),
                               [&](const auto& track) { return track.first == link->id; });
      if (!known) tracks.emplace_back(link->id, entry);
    }
  }
  return tracks;
}

// Collects the header facts first, then the song items, then builds a track from each item with
// those facts as context. It throws when there is no title or when not one track could be built.
CataloguePage listPage(const ItemPage& page) {
  const auto& link = page.link;
  Json header = Json::object();
  for (const auto& item : sectionItems(page.sections, "containerDetailHeaderLockup")) {
    if (apple::describes(jsonAt(item, "contentDescriptor"), link.kind, link.id)) {
      header = item;
      break;
    }
  }
  auto title = textOf(jsonAt(header, "title"));
  if (!title) title = textOf(jsonAt(page.schema, "name"));
  if (!title)
    throw AppleError("Apple Music\u2019s public page didn\u2019t include this album or playlist.");

  auto albumArtists = apple::artistLinkNames(jsonAt(header, "subtitleLinks"));
  if (albumArtists.empty())
    albumArtists = apple::schemaArtistNames(jsonAt(page.schema, "byArtist"));
  auto cover = apple::artworkUrl(jsonAt(header, "artwork"), 640);
  if (!cover) cover = apple::artworkUrl(jsonAt(page.schema, "image"), 640);
  std::optional<std::string> date;
  // Keeps the day part: "2021-05-07T00:00:00Z" becomes "2021-05-07". A shorter text is kept whole.
  if (auto published = textOf(jsonAt(page.schema, "datePublished")))
    date = published->substr(0, 10);

  std::vector<Json> items;
  for (const auto& section : listOf(page.sections)) {
    // The container check keeps out track sections that belong to some other album or playlist.
    if (textOf(jsonAt(section, "itemKind")) != "trackLockup" ||
        !apple::describes(jsonAt(section, "containerContentDescriptor"), link.kind, link.id)) {
      continue;
    }
    for (const auto& item : listOf(jsonAt(section, "items"))) items.push_back(item);
  }
  auto schemaBySong = schemaTracks(page);
  // Without server items the schema's songs take their place, as bare items with id and name.
  if (items.empty()) {
    for (const auto& [id, entry] : schemaBySong) {
      items.push_back(bareSongItem(id, textOf(jsonAt(entry, "name"))));
    }
  }
  auto stated = statedCount(page, header);

  std::vector<Track> tracks;
  for (const auto& item : items) {
    TrackContext context;
    auto songId = apple::idText(jsonAt(item, "contentDescriptor", "identifiers", "storeAdamID"));
    // Joins the item to its schema entry by song id, not by position, as the two lists may differ
    // in length or order. An item without an id gets no schema entry.
    for (const auto& [id, entry] : schemaBySong) {
      if (songId && id == *songId) context.schemaTrack = entry;
    }
    context.cover = cover;
    // Playlist tracks get none of these fields, since a playlist's name and artists are not those
    // of the songs' albums.
    if (link.kind == "album") {
      context.albumId = page.pageId;
      context.albumName = title;
      context.albumArtists = albumArtists;
      context.date = date;
      // A stated count below the number of items contradicts the page and is not used: with 10
      // items, 12 is taken and 8 is not. The cap keeps the cast to int in range.
      if (stated && *stated >= static_cast<std::int64_t>(items.size())) {
        context.trackCount = static_cast<int>(std::min<std::int64_t>(*stated, 1'000'000));
      }
    }
    if (auto track = apple::buildTrack(item, link.storefront, context)) {
      tracks.push_back(std::move(*track));
    }
  }
  if (tracks.empty())
    throw AppleError("Apple Music\u2019s public page doesn\u2019t show this list\u2019s songs.");

  CataloguePage result;
  result.kind = link.kind;
  result.key = page.key;
  result.id = page.pageId;
  result.title = *title;
  if (link.kind == "album") {
    result.subtitle = nonEmpty(apple::joinNames(albumArtists));
  } else {
    std::vector<std::string> lines;
    for (const auto& subtitle : listOf(jsonAt(header, "subtitleLinks"))) {
      if (auto text = textOf(jsonAt(subtitle, "title"))) lines.push_back(*text);
    }
    result.subtitle = nonEmpty(apple::joinNames(lines));
  }
  result.image = cover;
  result.color = apple::artworkColor(jsonAt(header, "artwork"));
  // The digit check comes before std::stoi, which would throw on a text that does not start with a
  // number.
  if (date && date->size() >= 4 &&
      std::all_of(date->begin(), date->begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
    result.year = std::stoi(date->substr(0, 4));
  }
  // Counts items, not built tracks, so the total can exceed the size of the track list. With 100
  // items and 120 stated it is 120; with nothing stated it is 100.
  result.total =
      std::max<std::int64_t>(stated.value_or(0), static_cast<std::int64_t>(items.size()));
  result.tracks = std::move(tracks);
  return result;
}

// Takes the link by value so that the coroutine keeps its own copy while it waits for the answer.
Task<CataloguePage> fetchApplePage(AppleLink link) {
  http::RequestOptions options;
  // English is asked for because statedCountIn looks for English nouns such as "songs" in the
  // footer.
  options.headers = {{"Accept", "text/html,application/xhtml+xml"},
                     {"Accept-Language", "en-US,en;q=0.9"}};
  auto response = co_await http::request(std::string("https://") + hosts::kAppleMusic + "/" +
                                             link.storefront + "/" + link.kind + "/" + link.id,
                                         options);
  // Tested before the general range check below, which would otherwise report these two as a
  // passing trouble.
  if (response.status == 404 || response.status == 410) {
    throw AppleError("This isn\u2019t on Apple Music in that country, or the link is private.");
  }
  if (response.status < 200 || response.status > 299) {
    throw AppleError("Apple Music answered " + std::to_string(response.status) +
                     ". Try again shortly.");
  }
  co_return parseApplePage(link, response.body);
}

// "apple:<storefront>:<id>" split into its storefront and id.
std::optional<std::pair<std::string, std::string>> splitAppleId(const std::string& id) {
  auto first = id.find(':');
  // Without a first colon the search must not go on, since npos + 1 wraps to 0. For "apple:us:42"
  // the colons are at 5 and 8, which gives "us" and "42".
  auto second = first == std::string::npos ? first : id.find(':', first + 1);
  if (second == std::string::npos || id.substr(0, first) != "apple") return std::nullopt;
  return std::make_pair(id.substr(first + 1, second - first - 1), id.substr(second + 1));
}

template <class T>
void fillMissing(std::optional<T>& field, const std::optional<T>& from) {
  if (!field) field = from;
}

}  // namespace

CataloguePage parseApplePage(const AppleLink& link, std::string_view html) {
  // Refused before the HTML is read, because the two page builders handle songs and lists.
  if (link.kind == "artist") {
    throw AppleError(
        "Apple Music artist links aren\u2019t supported yet. Paste an album, playlist or song.");
  }
  auto page = readItemPage(link, html);
  return link.kind == "song" ? songPage(page) : listPage(page);
}

Task<CataloguePage> openApplePage(AppleLink link) {
  // Kind and storefront are part of the cache key, so equal ids in different countries or kinds
  // stay apart. Songs appear here as "song", unlike in the page's own key.
  auto key = link.kind + ":" + link.storefront + ":" + link.id;
  auto lookup = [link]() { return fetchApplePage(link); };
  co_return co_await CatalogueCaches::current().applePages.get(key, lookup);
}

Task<Track> completeAppleTrack(Track track) {
  // Track number and track count decide whether the album is opened; when both are present, other
  // gaps are left as they are.
  if (!track.albumId || (track.trackNumber && track.tracksCount)) co_return track;
  auto album = splitAppleId(*track.albumId);
  if (!album) co_return track;
  std::optional<CataloguePage> page;
  try {
    page = co_await openApplePage(AppleLink{"album", album->first, album->second});
  } catch (const std::exception&) {
    // A failed album opening costs just the extra fields: the track goes back as it came.
    co_return track;
  }
  // Ids carry the storefront, so the track is found just in an album page of its own country.
  auto found = std::find_if(page->tracks.begin(), page->tracks.end(),
                            [&](const Track& listed) { return listed.id == track.id; });
  if (found == page->tracks.end()) co_return track;
  // Values the track already has are kept; the album's listing supplies the absent ones.
  fillMissing(track.album, found->album);
  fillMissing(track.albumArtist, found->albumArtist);
  fillMissing(track.trackNumber, found->trackNumber);
  fillMissing(track.discNumber, found->discNumber);
  fillMissing(track.tracksCount, found->tracksCount);
  fillMissing(track.cover, found->cover);
  fillMissing(track.thumbnail, found->thumbnail);
  fillMissing(track.date, found->date);
  fillMissing(track.year, found->year);
  fillMissing(track.isrc, found->isrc);
  fillMissing(track.preview, found->preview);
  co_return track;
}

// Opens the song's page under the same cache key as a normal opening, so a page already kept is
// used again. A malformed id or a failed opening gives nothing instead of an exception.
Task<std::optional<std::string>> applePreview(std::string trackId) {
  auto song = splitAppleId(trackId);
  if (!song) co_return std::nullopt;
  try {
    auto page = co_await openApplePage(AppleLink{"song", song->first, song->second});
    if (page.tracks.empty()) co_return std::nullopt;
    co_return page.tracks.front().preview;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace sondrel::catalogue
