/*
 * Checks how the catalogue records are written to JSON and read back. Tracks, pages, slices and
 * placements go through a round trip that must give an equal record, and several tests also fix
 * the exact text, including field names and order, since stored or exchanged data depends on it.
 * Writing leaves out optional values that are unset, while reading accepts damaged input and
 * treats it as unset. makeSlice, which works out where the next part of a list starts, is tested
 * along with them.
 */
#include "core/catalogue/records.h"

#include <gtest/gtest.h>

namespace sondrel::catalogue {
namespace {

// The smallest track in use here: its optional fields stay unset, which shows what writing omits.
Track bareTrack(std::string id, std::string title) {
  Track track;
  track.id = std::move(id);
  track.title = std::move(title);
  return track;
}

// Fills the optional fields too, so one lost or swapped in conversion makes the round trip
// unequal.
Track fullTrack() {
  Track track;
  track.id = "4uLU6hMCjMI75M1A2tKUQC";
  track.title = "Song";
  // One artist has an id and the other has none, so both forms are written.
  track.artists = {{"One", "0OdUWJ0sBjDrqHygGUXeCF"}, {"Two", std::nullopt}};
  track.album = "Album";
  track.albumId = "1DFixLWuPkv3KT3TnV35m3";
  track.albumArtist = "One, Two";
  track.durationMs = 215000;
  track.cover = "https://i.scdn.co/image/big";
  track.thumbnail = "https://i.scdn.co/image/small";
  track.trackNumber = 3;
  track.discNumber = 1;
  track.tracksCount = 12;
  // A known false differs from unset and has to appear in the JSON.
  track.explicit_ = false;
  track.date = "2020-05-01";
  track.year = 2020;
  track.isrc = "USRC17607839";
  track.preview = "https://audio/preview.m4a";
  // Larger than 32 bits can hold, so a narrower type on the way would change it.
  track.playcount = 123456789012;
  track.direct = DirectFile{"https://feed/ep.mp3", "Episode.mp3"};
  return track;
}

TEST(Records, TrackSurvivesJsonRoundTrip) {
  for (const Track& track : {fullTrack(), bareTrack("id", "t")}) {
    Json json = track;
    // Going through text, not just the Json value, also covers printing and parsing.
    EXPECT_EQ(Json::parse(json.dump()).get<Track>(), track);
  }
}

TEST(Records, TrackWritesExactFieldNamesAndOmitsMissingOnes) {
  Json full = fullTrack();
  std::vector<std::string> keys;
  for (const auto& [key, value] : full.items()) keys.push_back(key);
  // The order is part of the check: the fields come out as they were written, not sorted by name.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "title", "artists", "album", "albumId", "albumArtist", "durationMs",
                      "cover", "thumbnail", "trackNumber", "discNumber", "tracksCount", "explicit",
                      "date", "year", "isrc", "preview", "playcount", "direct"}));
  EXPECT_EQ(full["direct"],
            Json::parse(R"({"url":"https://feed/ep.mp3","fileName":"Episode.mp3"})"));
  EXPECT_EQ(full["artists"][1], Json::parse(R"({"name":"Two"})"));

  Json bare = bareTrack("x", "y");
  // The artist list is written even when empty, unlike the optional fields.
  EXPECT_EQ(bare, Json::parse(R"({"id":"x","title":"y","artists":[]})"));
}

TEST(Records, ReadingTreatsNullEmptyAndMistypedAsNoValue) {
  // Each bad value costs only itself: the 3 among the artists is dropped, the empty id leaves
  // artist A without one, and the valid track number is still read. Unknown fields are ignored.
  auto track = Json::parse(R"({"id":"x","title":"y","artists":[{"name":"A","id":""},3],
      "album":null,"albumId":"","cover":7,"durationMs":"long","explicit":null,
      "trackNumber":2,"direct":null,"unknown":1})")
                   .get<Track>();
  EXPECT_EQ(track.artists, (std::vector<ArtistRef>{{"A", std::nullopt}}));
  EXPECT_FALSE(track.album);
  EXPECT_FALSE(track.albumId);
  EXPECT_FALSE(track.cover);
  EXPECT_FALSE(track.durationMs);
  EXPECT_FALSE(track.explicit_);
  EXPECT_FALSE(track.direct);
  EXPECT_EQ(track.trackNumber, 2);

  // Input that isn't an object gives an empty track instead of an exception.
  EXPECT_EQ(Json("not an object").get<Track>(), Track{});
}

TEST(Records, PageWritesOnlyItsKindsFields) {
  CataloguePage artist;
  artist.kind = "artist";
  artist.key = "artist:a";
  artist.id = "a";
  artist.title = "Name";
  artist.verified = true;
  artist.topTracks = std::vector<Track>{bareTrack("t", "T")};
  Json json = artist;
  // An artist page has its songs in topTracks, so no "tracks" field is written, not even an empty
  // one. The search page below does write its empty list.
  EXPECT_FALSE(json.contains("tracks"));
  EXPECT_FALSE(json.contains("nextOffset"));
  EXPECT_EQ(json["verified"], true);
  EXPECT_EQ(json.get<CataloguePage>(), artist);

  CataloguePage search;
  search.kind = "search";
  search.key = "search:abc";
  search.title = "abc";
  search.query = "abc";
  search.artists = std::vector<SearchArtist>{{"a", "A", std::nullopt}};
  search.albums = std::vector<SearchAlbum>{{"b", "B", "A · 2001", "https://img"}};
  Json written = search;
  EXPECT_EQ(written.dump(),
            R"({"kind":"search","key":"search:abc","title":"abc","tracks":[],"query":"abc",)"
            R"("artists":[{"id":"a","name":"A"}],)"
            R"("albums":[{"id":"b","name":"B","subtitle":"A · 2001","image":"https://img"}]})");
  EXPECT_EQ(written.get<CataloguePage>(), search);
}

TEST(Records, SliceNextFollowsRawEntryCount) {
  struct Case {
    std::int64_t offset, raw;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> next;
    std::int64_t expectedTotal;
  };
  // The next offset is the offset plus the raw count, as long as that stays below the total: 0 +
  // 100 of 250 gives 100, while 200 + 50 reaches the end. A part with no raw entries also ends the
  // list, or the same offset would be asked for again. With no total given, the 40 entries read
  // become the total.
  for (const Case& c : std::vector<Case>{
           {0, 100, 250, 100, 250},
           {200, 50, 250, std::nullopt, 250},
           {0, 100, 100, std::nullopt, 100},
           {0, 0, 250, std::nullopt, 250},
           {0, 40, std::nullopt, std::nullopt, 40},
       }) {
    // Entries that yield no record still count: one item for many raw entries.
    auto slice = makeSlice<int>({1}, c.offset, c.raw, c.total);
    EXPECT_EQ(slice.next, c.next) << c.offset << "+" << c.raw;
    EXPECT_EQ(slice.total, c.expectedTotal);
  }
  ListSlice<Release> releases{{{"r", "R", "ALBUM", std::nullopt, 1999, 10}}, 30, 45};
  Json json = releases;
  EXPECT_EQ(json.dump(),
            R"({"items":[{"id":"r","name":"R","type":"ALBUM","year":1999,"totalTracks":10}],)"
            R"("next":30,"total":45})");
  EXPECT_EQ(json.get<ListSlice<Release>>(), releases);
}

TEST(Records, PlacementRoundTrip) {
  Placement placement{4, 2, "Album (2001)"};
  Json json = placement;
  // The raw string needs its own delimiter "j" because the text contains a closing bracket
  // followed by a quote, which would end a plain one early.
  EXPECT_EQ(json.dump(), R"j({"order":4,"number":2,"subfolder":"Album (2001)"})j");
  EXPECT_EQ(json.get<Placement>(), placement);
  EXPECT_EQ(Json(Placement{1, 1, std::nullopt}).dump(), R"({"order":1,"number":1})");
}

}  // namespace
}  // namespace sondrel::catalogue
