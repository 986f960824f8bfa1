// Choosing among candidates: tolerances, tags, the official-video allowance,
// duration twins.

#include "core/finder/candidate_rules.h"

#include <gtest/gtest.h>

#include "core/finder/duration_rules.h"

namespace sondrel::finder {
namespace {

using Names = std::vector<std::string>;

// The id is written after "v=" in the url, where idOf reads it back. Artists default to none and
// views to unknown, and rank is left for ranked() to set.
SourceCandidate video(std::string id, std::string title, std::optional<std::int64_t> duration,
                      Names artists = {}, std::optional<std::int64_t> views = std::nullopt) {
  return {.url = "https://www.youtube.com/watch?v=" + id,
          .title = std::move(title),
          .duration = duration,
          .artists = std::move(artists),
          .views = views,
          .provider = "youtube"};
}

// Ranks in list order, as one search's answer has them.
Candidates ranked(Candidates list) {
  // Rank is the position in the list, counted from 0, so the order in which a test writes its
  // candidates is part of its input.
  for (std::size_t i = 0; i < list.size(); ++i) list[i].rank = static_cast<int>(i);
  return list;
}

// An empty optional becomes "none", so one string comparison covers both a pick and no pick. No
// test video may use "none" as its id.
std::string idOf(const std::optional<SourceCandidate>& candidate) {
  return candidate ? candidate->url.substr(candidate->url.find("v=") + 2) : "none";
}

TEST(PickClosest, PrefersStudioThenDistanceThenViews) {
  // Against 200 s, near1 and near2 are both 3 s away, so views decide: 50 beats 5. The slowed
  // upload has the exact length but loses on its extra tag, and "far" is 12 s off, so its 10 views
  // don't help it.
  Candidates list = ranked({
      video("live", "Song (Live in Paris)", 220),
      video("far", "Song", 212, {}, 10),
      video("near1", "Song", 203, {}, 5),
      video("near2", "Song", 197, {}, 50),
      video("slow", "Song (slowed + reverb)", 200),
  });
  EXPECT_EQ(idOf(pickClosest("Song", 200, list, {}, false)), "near2");
  EXPECT_EQ(idOf(pickClosest("Song", 200, list, {}, true)), "near2");
  // The first upload is 20 s off and the second 26 s off. Without the last argument neither live
  // take is accepted; with it the limit is wider, and 20 s passes while 26 s doesn't.
  Candidates onlyLive =
      ranked({video("live", "Song (Live in Paris)", 220), video("tooFar", "Song (Live)", 226)});
  EXPECT_EQ(idOf(pickClosest("Song", 200, onlyLive, {}, false)), "none");
  EXPECT_EQ(idOf(pickClosest("Song", 200, onlyLive, {}, true)), "live");
  // Among equal keys the earlier one stays.
  Candidates twins = ranked({video("a", "Song", 201), video("b", "Song", 199)});
  EXPECT_EQ(idOf(pickClosest("Song", 200, twins, {}, false)), "a");
}

TEST(PickClosest, TagsOfTheTrackItselfAreNeverExtra) {
  // 214 is 14 s over the track. It passes with the last argument false because "Live" is in the
  // track's own title and so isn't held against the upload.
  Candidates list = ranked({video("x", "Song (Live)", 214)});
  EXPECT_EQ(idOf(pickClosest("Song (Live)", 200, list, {}, false)), "x");
  // Judged as a studio take: 15 seconds, not 25.
  Candidates far = ranked({video("x", "Song (Live)", 220)});
  EXPECT_EQ(idOf(pickClosest("Song (Live)", 200, far, {}, true)), "none");
}

TEST(Rules, NothingWithoutADurationOrUsableCandidates) {
  // This candidate fits in title, artist and length, so the empty results below come from the
  // track's duration of 0, or from the blank title, and not from the candidate.
  Candidates list = ranked({video("x", "Mara Vell - Song", 200, {"Mara Vell"})});
  Names artists{"Mara Vell"};
  EXPECT_FALSE(pickClosest("Song", 0, list, artists, true));
  EXPECT_TRUE(plausibleCandidates("Song", 0, list, artists).empty());
  EXPECT_FALSE(confirmedMatch("Song", artists, 0, list));
  EXPECT_TRUE(durationTwins(artists, "Song", 0, list).empty());
  EXPECT_FALSE(soleArtistDurationMatch(artists, "Song", 0, list));
  EXPECT_FALSE(pickClosest(" ", 200, list, artists, true));
  // Each entry lacks one thing: a known duration, a duration above zero, or a title. Everything
  // else fits the track, so that one gap is enough to rule the candidate out in all three
  // functions.
  Candidates unusable = ranked({video("stream", "Mara Vell - Song", std::nullopt, {"Mara Vell"}),
                                video("zero", "Mara Vell - Song", 0, {"Mara Vell"}),
                                video("untitled", "", 200, {"Mara Vell"})});
  EXPECT_FALSE(pickClosest("Song", 200, unusable, artists, true));
  EXPECT_FALSE(confirmedMatch("Song", artists, 200, unusable));
  EXPECT_TRUE(durationTwins(artists, "Song", 200, unusable).empty());
}

TEST(PlausibleCandidates, FirstTitleVariantThatKeepsAnyWins) {
  // The full title is tried first and keeps only "full", 5 s off. The cover is dropped despite its
  // exact length, and "long" is 16 s off, just past the 15 s limit. As one candidate was kept, the
  // shorter title isn't tried and "base" stays out.
  Candidates list = ranked({
      video("base", "Song", 200, {"Someone"}),
      video("full", "Song (feat. X)", 205, {"Other"}),
      video("cover", "Song (feat. X) cover", 200),
      video("long", "Song (feat. X)", 216),
  });
  EXPECT_EQ(plausibleCandidates("Song (feat. X)", 200, list, {}).size(), 1u);
  EXPECT_EQ(plausibleCandidates("Song (feat. X)", 200, list, {})[0].url, list[1].url);
  // No upload here bears the full title, so the search falls back to "Song". The uploads are 10 s
  // and 11 s off, and both are kept in their original order with their fields unchanged.
  Candidates baseOnly = ranked({video("a", "Song", 190), video("b", "Song!", 211)});
  EXPECT_EQ(plausibleCandidates("Song (feat. X)", 200, baseOnly, {}), baseOnly);
}

// For a 100 s track the cap is 50 s, so an official video of 150 s passes and one of 160 s
// doesn't. The same 60 s excess is accepted on a 240 s track, whose half is 120 s. The allowance
// works only upwards: 40 s too short is refused.
TEST(ConfirmedMatch, OfficialVideoAllowanceIsCappedAtHalfTheTrack) {
  Names artists{"Mara Vell"};
  struct Case {
    const char* name;
    std::int64_t duration;
    Candidates list;
    const char* expected;
    // Kept last so that rows can leave it out and get "Song"; only the final row sets another
    // title.
    const char* title = "Song";
  };
  // The bound names follow the order of Case's fields, so reordering one means reordering the
  // other. In the row with two passing uploads, "a" is 10 s off and "b" exact, yet "a" wins: list
  // order counts here, not distance as in pickClosest.
  for (const auto& [name, duration, list, expected, title] : std::vector<Case>{
           {"official video 60 s over a 4-minute track", 240,
            ranked({video("ov", "Mara Vell - Song (Official Video)", 300)}), "ov"},
           {"official video 60 s over a 100-second track", 100,
            ranked({video("ov", "Mara Vell - Song (Official Video)", 160)}), "none"},
           {"official video 50 s over a 100-second track", 100,
            ranked({video("ov", "Mara Vell - Song (Official Video)", 150)}), "ov"},
           {"official video shorter than the track", 240,
            ranked({video("ov", "Mara Vell - Song (Official Video)", 200)}), "none"},
           {"longer but not official", 240, ranked({video("mv", "Mara Vell - Song (Video)", 300)}),
            "none"},
           {"'unofficial' is not the word", 240,
            ranked({video("uo", "Mara Vell - Song (Unofficial Video)", 300)}), "none"},
           {"strict pass wins over the allowance, even ranked lower", 240,
            ranked({video("ov", "Mara Vell - Song (Official Video)", 300),
                    video("audio", "Mara Vell - Song", 242)}),
            "audio"},
           {"first-listed passing candidate wins", 240,
            ranked(
                {video("a", "Song", 250, {"Mara Vell"}), video("b", "Song", 240, {"Mara Vell"})}),
            "a"},
           {"cover by another channel is passed over", 240,
            ranked({video("cov", "Song (Cover)", 240, {"Mara Vell Fan"}),
                    video("own", "Song", 241, {"Mara Vell"})}),
            "own"},
           {"no candidate names the artist", 240, ranked({video("x", "Song", 240, {"Nobody"})}),
            "none"},
           {"base title when the full one finds nothing", 240,
            ranked({video("b", "Mara Vell - Song", 240)}), "b", "Song - 2011 Remaster"},
       }) {
    EXPECT_EQ(idOf(confirmedMatch(title, artists, duration, list)), expected) << name;
  }
}

TEST(DurationRules, ASingleArtistNamingTwinOnly) {
  Names artists{"Mara Vell"};
  // "named" is 1 s off and "unnamed" exact, which gives the two twins. "far" is dropped at 3 s, a
  // much tighter limit than the 15 s used when the title matches, since length is nearly all the
  // evidence here. The karaoke upload is left out despite its exact length. Of the twins only
  // "named" has the artist in its title, so it is the sole match.
  Candidates oneNames = ranked({
      video("named", "Mara Vell「夜明けの街」", 201),
      video("unnamed", "夜明けの街", 200),
      video("karaoke", "Mara Vell 夜明けの街 karaoke", 200),
      video("far", "Mara Vell 夜明けの街", 203),
  });
  EXPECT_EQ(durationTwins(artists, "Night Drive", 200, oneNames).size(), 2u);
  EXPECT_EQ(idOf(soleArtistDurationMatch(artists, "Night Drive", 200, oneNames)), "named");
  // Both uploads name the artist and have the exact length, but their titles differ. Nothing tells
  // which one is the track, so no pick is made.
  Candidates twoName =
      ranked({video("a", "Mara Vell「夜明け」", 200), video("b", "Mara Vell「真昼」", 200)});
  EXPECT_EQ(idOf(soleArtistDurationMatch(artists, "Night Drive", 200, twoName)), "none");
  // Uploader names are not consulted, and a one-letter artist has no pattern.
  Candidates byUploader = ranked({video("u", "夜明けの街", 200, {"Mara Vell"})});
  EXPECT_EQ(idOf(soleArtistDurationMatch(artists, "Night Drive", 200, byUploader)), "none");
  EXPECT_EQ(idOf(soleArtistDurationMatch({"X"}, "Night Drive", 200,
                                         ranked({video("x", "X 夜明け", 200)}))),
            "none");
  // The same list gave two twins for Mara Vell; with no artists it gives none.
  EXPECT_TRUE(durationTwins({}, "Night Drive", 200, oneNames).empty());
}

}  // namespace
}  // namespace sondrel::finder
