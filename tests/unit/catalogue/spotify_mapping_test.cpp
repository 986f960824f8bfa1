/*
 * Pins down the small rules that turn Spotify's JSON into image choices, dates, counts, ids and
 * artists. It needs no server or loop: the functions take JSON and return a value, with nullopt or
 * 0 where nothing usable is found. Most cases are odd inputs, since the pages and the search
 * depend on such values being dropped and not misread.
 */
#include "core/catalogue/spotify_mapping.h"

#include <gtest/gtest.h>

namespace sondrel::catalogue::spotify {
namespace {

// A positive number in width wins, then one in maxWidth, then a marker in the address. The first
// case gives 300 although its address carries the 640 marker, and the text "300" is no number, so
// that case falls through to its marker. A result of 0 means the width is unknown.
TEST(SpotifyMapping, ImageWidthFromFieldsThenUrlMarkers) {
  struct Case {
    const char* image;
    int width;
  };
  for (const auto& c : std::vector<Case>{
           {R"({"width": 300, "maxWidth": 640, "url": "ab67616d0000b273"})", 300},
           {R"({"width": 0, "maxWidth": 640})", 640},
           {R"({"width": "300", "url": "x/ab67616d00004851"})", 64},
           {R"({"url": "x/ab6761610000f178"})", 64},
           {R"({"url": "x/ab67616100005174"})", 64},
           {R"({"url": "x/ab67616d00001e02"})", 300},
           {R"({"url": "x/ab67616d0000b273"})", 640},
           {R"({"url": "x/ab6761610000e5eb"})", 640},
           // Markers are tried in order: the 64 one decides.
           {R"({"url": "ab6761610000e5eb/ab67616d00004851"})", 64},
           {R"({"url": "https://i.scdn.co/image/plain", "maxWidth": -5})", 0},
           {R"("not an image")", 0},
       }) {
    EXPECT_EQ(imageWidth(Json::parse(c.image)), c.width) << c.image;
  }
}

// The thumbnail is the smallest image at least 100 wide. Of 64, 640 and 300 the largest is b with
// 640, and the thumbnail is c, because 300 is the smaller of the two that qualify.
TEST(SpotifyMapping, LargestImageAndThumbnail) {
  struct Case {
    const char* images;
    std::optional<std::string> largest, thumbnail;
  };
  for (
      const auto& c : std::vector<Case>{
          {R"([{"url":"a","width":64},{"url":"b","width":640},{"url":"c","width":300}])", "b", "c"},
          // Ties keep list order; an entry without a URL does not count.
          {R"([{"url":"a","width":300},{"url":"b","width":300},{"width":900}])", "a", "a"},
          // Nothing at least 100 wide: the largest stands in.
          {R"([{"url":"a","width":64},{"url":"b","width":90}])", "b", "b"},
          // Marker-named artist images: the 640 one is cover and thumbnail.
          {R"([{"url":"x/ab6761610000f178"},{"url":"x/ab6761610000e5eb"},{"url":"x/ab67616100005174"}])",
           "x/ab6761610000e5eb", "x/ab6761610000e5eb"},
          {R"([])", std::nullopt, std::nullopt},
          {R"(null)", std::nullopt, std::nullopt},
      }) {
    Json images = Json::parse(c.images);
    EXPECT_EQ(largestImage(images), c.largest) << c.images;
    EXPECT_EQ(thumbnailImage(images), c.thumbnail) << c.images;
  }
}

TEST(SpotifyMapping, SmallFieldRules) {
  // Colour parts have to be numbers, while counts further down also accept text made of digits.
  EXPECT_EQ(colourOf(Json::parse(R"({"red": 1, "green": 22, "blue": 255})")), "rgb(1, 22, 255)");
  EXPECT_EQ(colourOf(Json::parse(R"({"red": "1"})")), std::nullopt);
  EXPECT_EQ(dateOf(Json("2020-01-02T00:00:00Z")), "2020-01-02");
  EXPECT_EQ(dateOf(Json("1999")), "1999");
  EXPECT_EQ(dateOf(Json("")), std::nullopt);
  EXPECT_EQ(yearOf("2020-01-02"), 2020);
  EXPECT_EQ(yearOf("abcd-01-02"), std::nullopt);
  EXPECT_EQ(countOf(Json(42)), 42);
  // Too large for 32 bits, so the count has to be held in a 64-bit type throughout.
  EXPECT_EQ(countOf(Json("1234567890123")), 1234567890123);
  EXPECT_EQ(countOf(Json("12a")), std::nullopt);
  EXPECT_EQ(countOf(Json(nullptr)), std::nullopt);
  // An id needs exactly three parts, with "spotify" first, a lower-case kind and a last part that
  // is not empty. The cases below break one of these at a time.
  EXPECT_EQ(idFromUri(Json("spotify:track:4uLU6hMCjMI75M1A2tKUQC")), "4uLU6hMCjMI75M1A2tKUQC");
  EXPECT_EQ(idFromUri(Json("spotify:user:a:playlist:b")), std::nullopt);
  EXPECT_EQ(idFromUri(Json("https://open.spotify.com/track/x")), std::nullopt);
  EXPECT_EQ(idFromUri(Json("spotify:Track:x")), std::nullopt);
  EXPECT_EQ(idFromUri(Json("spotify::x")), std::nullopt);
  EXPECT_EQ(idFromUri(Json("spotify:track:")), std::nullopt);
  const std::string longId(500000, 'a');  // an answer is outside text of any length
  EXPECT_EQ(idFromUri(Json("spotify:track:" + longId)), longId);
  // Names are trimmed and empty pieces dropped, so four commas leave two artists. Plain text
  // carries no ids.
  EXPECT_EQ(artistsFromText(Json(" A ,, B,")),
            (std::vector<ArtistRef>{{"A", std::nullopt}, {"B", std::nullopt}}));
}

// An empty artists list counts as missing, so the names come from the subtitle. The album artist
// is just the first of them, and a duration of 0 means unknown.
TEST(SpotifyMapping, TrackDetailsFallBackToTheSubtitle) {
  Track track = trackFromDetails(
      Json::parse(R"({"name": "N", "subtitle": "X, Y", "artists": [], "duration": 0})"), "id1");
  EXPECT_EQ(track.title, "N");
  EXPECT_EQ(track.artists, (std::vector<ArtistRef>{{"X", std::nullopt}, {"Y", std::nullopt}}));
  EXPECT_EQ(track.albumArtist, "X");
  EXPECT_EQ(track.durationMs, std::nullopt);
  EXPECT_EQ(trackFromDetails(Json::object(), "id2").title, "Unknown title");
}

}  // namespace
}  // namespace sondrel::catalogue::spotify
