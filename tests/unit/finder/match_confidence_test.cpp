// A pick's confidence follows its evidence: whom the upload is credited to,
// its length, its title and the strategy that chose it.

#include "core/finder/match_confidence.h"

#include <gtest/gtest.h>

namespace sondrel::finder {
namespace {

// The fixed point of both tests: offsets in the rows are counted from its 240 s, so 249 is 9 s off
// and 262 is 22 s off.
const TrackView kTrack{.title = "Night Drive", .artists = {"Mara Vell"}, .duration = 240};

// The url is the same for every upload, as only provider, title, credit and length are varied.
SourceCandidate upload(std::string provider, std::string title, std::string by,
                       std::int64_t seconds) {
  return {.url = "https://www.youtube.com/watch?v=x",
          .title = std::move(title),
          .duration = seconds,
          .artists = {std::move(by)},
          .provider = std::move(provider)};
}

// Track and artists stay fixed, so a change in the value can come only from the candidate or the
// strategy name.
double confidence(const SourceCandidate& candidate, const std::string& matchedBy) {
  return matchConfidence(GuardContext(kTrack, kTrack.artists), candidate, matchedBy);
}

TEST(MatchConfidence, FollowsTheEvidence) {
  const SourceCandidate song = upload("ytmusic", "Night Drive", "Mara Vell", 240);
  EXPECT_EQ(confidence(song, "ytmusic"), 1.0);

  // From the most certain to the least: each row weaker than the one before.
  struct Case {
    const char* name;
    SourceCandidate candidate;
    const char* matchedBy;
  };
  const std::vector<Case> cases = {
      {"the artist's song on YouTube Music", song, "ytmusic"},
      {"the artist's audio on YouTube",
       upload("youtube", "Mara Vell - Night Drive (Audio)", "x", 241), "youtube"},
      {"a lyric video naming the artist, 9 s off",
       upload("youtube", "Night Drive (Lyrics) Mara Vell", "7clouds", 249), "youtube"},
      {"the artist's live take, 22 s off",
       upload("youtube", "Mara Vell - Night Drive (Live)", "Mara Vell", 262), "live"},
      {"an upload that names nobody", upload("youtube", "Night Drive", "Some Fan", 243), "youtube"},
      {"an upload matched by length", upload("youtube", "Mara Vell「夜の運転」", "x", 241),
       "artist+duration"},
      {"another artist's song", upload("youtube", "Nova - Night Drive", "Nova", 240), "youtube"},
  };
  // Starts just above 1.0 so that the first row, worth exactly 1.0, passes the strict comparison.
  // Each row is then measured against the one before it, so a new row has to be inserted at its
  // right place in the order.
  double previous = 1.01;
  for (const auto& row : cases) {
    double value = confidence(row.candidate, row.matchedBy);
    EXPECT_GT(value, 0.0) << row.name;
    EXPECT_LT(value, previous) << row.name;
    previous = value;
  }
  // After the loop this is the value of the last row, another artist's song. Its title and length
  // fit exactly, yet the wrong credit alone must keep it under 0.7.
  EXPECT_LT(previous, 0.7);
}

TEST(MatchConfidence, FallsWithTheLengthDifference) {
  double last = 1.01;
  // Every step must lower the value strictly. Going from 15 to 40 s checks that it keeps falling
  // even past the 15 s limit used when choosing studio takes.
  for (std::int64_t off : {0, 5, 10, 15, 40}) {
    double value = confidence(upload("ytmusic", "Night Drive", "Mara Vell", 240 + off), "ytmusic");
    EXPECT_LT(value, last) << off;
    last = value;
  }
}

}  // namespace
}  // namespace sondrel::finder
