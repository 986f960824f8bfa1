/*
 * Checks how an artist's releases are merged into one ordered list of tracks with folders.
 * FakeDiscography answers from memory through the two callbacks of a DiscographySource, and gather
 * runs gatherDiscography over it on a loop of its own. A test fills releases, tracks and failing
 * first, then calls gather and reads the placed tracks. The fake also records how many track
 * requests overlap, which shows that releases are fetched side by side but within a limit.
 */
#include "core/catalogue/discography.h"

#include <gtest/gtest.h>

#include <map>

#include "core/runtime/app_loop.h"

namespace sondrel::catalogue {
namespace {

// An empty ms means that the length is unknown, which keeps a song from being treated as a repeat.
Track song(std::string id, std::string title, std::optional<std::int64_t> ms) {
  Track track;
  track.id = std::move(id);
  track.title = std::move(title);
  track.durationMs = ms;
  return track;
}

Release release(std::string id, std::string name, std::optional<std::string> type,
                std::optional<int> year = std::nullopt) {
  // The cover has to be built first, because id is moved from in the next statement.
  auto cover = "https://i/" + id;
  return Release{std::move(id), std::move(name), std::move(type), cover, year, {}};
}

// A fake Spotify: releases in slices of two, tracks in slices of one, each
// request yielding so that the release workers interleave.
class FakeDiscography {
 public:
  std::vector<Release> releases;
  std::map<std::string, std::vector<Track>> tracks;
  std::set<std::string> failing;
  int inFlight = 0;
  int mostInFlight = 0;
  std::vector<std::string> releaseRequests;

  // Both callbacks hold a pointer to this object, so the fake must outlive every task started from
  // the source.
  DiscographySource source() {
    return {[this](std::string, std::int64_t offset, CancelToken) { return releaseSlice(offset); },
            [this](std::string albumId, std::int64_t offset, CancelToken) {
              return trackSlice(std::move(albumId), offset);
            }};
  }

 private:
  Task<ListSlice<Release>> releaseSlice(std::int64_t offset) {
    co_await yieldNow();
    auto first = releases.begin() + offset;
    // The end is cut to the list, so an odd last slice holds one release. The total sent along
    // tells the caller whether to ask again: six releases take offsets 0, 2 and 4.
    auto last = releases.begin() + std::min<std::int64_t>(offset + 2, releases.size());
    co_return makeSlice(std::vector<Release>(first, last), offset, last - first,
                        static_cast<std::int64_t>(releases.size()));
  }
  Task<ListSlice<Track>> trackSlice(std::string albumId, std::int64_t offset) {
    releaseRequests.push_back(albumId);
    mostInFlight = std::max(mostInFlight, ++inFlight);
    // Yielding between the two changes of inFlight keeps the request open while other workers
    // start theirs; without it mostInFlight would stay at 1.
    for (int i = 0; i < 3; ++i) co_await yieldNow();
    --inFlight;
    // Thrown after inFlight has been lowered, so a failed release does not distort the count.
    if (failing.count(albumId)) throw std::runtime_error("Spotify is not answering right now.");
    const auto& list = tracks[albumId];
    std::vector<Track> items;
    if (offset < static_cast<std::int64_t>(list.size())) items.push_back(list[offset]);
    co_return makeSlice(items, offset, static_cast<std::int64_t>(items.size()),
                        static_cast<std::int64_t>(list.size()));
  }
};

// The loop lives only for this call; run returns once the whole list is gathered, so nothing still
// refers to the fake afterwards.
std::vector<PlacedTrack> gather(FakeDiscography& fake) {
  AppLoop loop;
  return loop.run(gatherDiscography("artist", "Mira Vale", {}, fake.source()));
}

// Releases are taken by rank: albums, then EPs and singles, then compilations, then unknown types.
// A song is skipped if an earlier one has the same title, ignoring case, and nearly the same
// length: 200500 against 201000 ms, or 61500 against 60000. So t2 from the album stays and the
// single is dropped, though the single is listed first.
TEST(Discography, AlbumsComeFirstAndRepeatsAreSkipped) {
  FakeDiscography fake;
  fake.releases = {
      release("s1", "Lanterns", "SINGLE", 2020),     release("a1", "Night Market", "ALBUM", 2021),
      release("c1", "Best Of", "COMPILATION", 2023), release("e1", "Harbour", "EP", 2019),
      release("x1", "Odd", std::nullopt, 2018),      release("a2", "First Light", "ALBUM", 2018)};
  fake.tracks["s1"] = {song("t-single", "Lanterns", 200500)};
  fake.tracks["a1"] = {song("t1", "Intro", 60000), song("t2", "LANTERNS", 201000),
                       song("t3", "Lanterns  (Live)", 300000)};
  fake.tracks["a2"] = {song("t4", "Dawn", std::nullopt), song("t1", "Intro", 60000)};
  fake.tracks["e1"] = {song("t5", "Lanterns", 290000),     // ninety seconds longer: kept
                       song("t6", "Dawn", std::nullopt)};  // no length to compare: kept
  fake.tracks["c1"] = {song("t7", "Intro", 61500), song("t8", "Night Market", 1000)};
  fake.tracks["x1"] = {song("t9", "Odd One", 1000)};

  auto placed = gather(fake);
  std::vector<std::tuple<std::string, int, int, std::string>> got;
  for (const auto& entry : placed) {
    got.emplace_back(entry.track.id, entry.placement.order, entry.placement.number,
                     entry.placement.subfolder.value_or(""));
  }
  using Row = std::tuple<std::string, int, int, std::string>;
  // The order runs on from 1000 without gaps, while the number is the song's place on its release:
  // t8 is still 2 although t7 before it was skipped.
  const std::vector<Row> expected = {
      {"t1", 1000, 1, "Night Market"}, {"t2", 1001, 2, "Night Market"},
      {"t3", 1002, 3, "Night Market"}, {"t4", 1003, 1, "First Light"},
      {"t5", 1004, 1, "Harbour"},      {"t6", 1005, 2, "Harbour"},
      {"t8", 1006, 2, "Best Of"},      {"t9", 1007, 1, "Odd"},
  };
  EXPECT_EQ(got, expected);  // the single "Lanterns" repeats t2 and gets no folder

  const auto& first = placed[0].track;
  EXPECT_EQ(first.album, "Night Market");
  EXPECT_EQ(first.albumId, "a1");
  EXPECT_EQ(first.albumArtist, "Mira Vale");
  EXPECT_EQ(first.cover, "https://i/a1");
  EXPECT_EQ(first.thumbnail, "https://i/a1");
  EXPECT_EQ(first.year, 2021);
  EXPECT_EQ(first.tracksCount, 3);
  // At most four releases are fetched at once, and at least two must overlap, or the work was done
  // one by one.
  EXPECT_LE(fake.mostInFlight, 4);
  EXPECT_GE(fake.mostInFlight, 2);
}

TEST(Discography, ReleasesWithTheSameNameGetDistinctFolders) {
  FakeDiscography fake;
  fake.releases = {release("h1", "Hits", "ALBUM", 1999), release("h2", "Hits", "ALBUM", 2001),
                   release("h3", "hits", "ALBUM", 2001), release("h4", "Hits", "ALBUM")};
  for (const auto& entry : fake.releases) {
    fake.tracks[entry.id] = {song("t-" + entry.id, "Song " + entry.id, 1000)};
  }
  std::vector<std::string> folders;
  for (const auto& entry : gather(fake)) folders.push_back(*entry.placement.subfolder);
  // Names are compared without regard to case. The second "Hits" adds its year. For "hits" the
  // name with 2001 is taken too, so it gets (2). The last has no year to add and finds (2) taken,
  // so it gets (3).
  EXPECT_EQ(folders, (std::vector<std::string>{"Hits", "Hits (2001)", "hits (2)", "Hits (3)"}));
}

// One failing release must not lose the others. The order still starts at 1000, so the failed
// release leaves no gap in it.
TEST(Discography, AFailedReleaseIsLeftOut) {
  FakeDiscography fake;
  fake.releases = {release("a1", "One", "ALBUM"), release("a2", "Two", "ALBUM")};
  fake.tracks["a1"] = {song("t1", "A", 1000)};
  fake.tracks["a2"] = {song("t2", "B", 1000)};
  fake.failing = {"a1"};
  auto placed = gather(fake);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].track.id, "t2");
  EXPECT_EQ(placed[0].placement.order, 1000);
}

TEST(Discography, AFailedReleaseListFails) {
  // The co_return is never reached, but it makes the lambda a coroutine, so the error travels
  // through the task instead of leaving the call itself. The track callback can be null because no
  // release is ever known.
  DiscographySource source{[](std::string, std::int64_t, CancelToken) -> Task<ListSlice<Release>> {
                             throw std::runtime_error("Spotify answered HTTP 500.");
                             co_return ListSlice<Release>{};
                           },
                           nullptr};
  AppLoop loop;
  EXPECT_THROW(loop.run(gatherDiscography("artist", "A", {}, source)), std::runtime_error);
}

TEST(Discography, TitleKeysAndRanks) {
  // White space is trimmed and runs of it become one space, including the wide space U+3000.
  // Full-width letters become plain ones, so both spellings of a title give the same key.
  EXPECT_EQ(titleKey("  Hello \u3000 World\t"), "hello world");
  EXPECT_EQ(titleKey("\uFF2C\uFF49\uFF56\uFF45"), "live");
  EXPECT_EQ(releaseTypeRank("ALBUM"), 0);
  EXPECT_EQ(releaseTypeRank("EP"), 1);
  EXPECT_EQ(releaseTypeRank("SINGLE"), 1);
  EXPECT_EQ(releaseTypeRank("COMPILATION"), 2);
  EXPECT_EQ(releaseTypeRank("APPEARS_ON"), 3);
  EXPECT_EQ(releaseTypeRank(std::nullopt), 3);
}

}  // namespace
}  // namespace sondrel::catalogue
