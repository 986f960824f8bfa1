#pragma once
// The labelled matching sets: catalogue tracks, the answers the video sites
// and Spotify give to the finder's searches, and which videos hold each
// track's recording. The first set (tests/fixtures/matching) keeps short
// result records; the held-out sets (tests/fixtures/matching_heldout,
// matching_unseen and matching_blind), each written apart from the finder,
// keep the services' answers as they come.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/catalogue/records.h"
#include "core/runtime/json.h"

namespace sondrel::finder::testing {

struct LabelledTrack {
  std::string key;  // short name for reports, e.g. "c7"
  std::string family;
  std::string note;
  catalogue::Track track;
  Json musicAnswer;                            // YouTube Music's answer to the first search
  Json videoAnswer;                            // YouTube's answer to the artist-and-title search
  Json titleOnlyAnswer;                        // YouTube's answer to the title-alone search
  std::map<std::string, std::string> titles;   // video id -> title, for reports
  std::map<std::string, Json> spotifyAnswers;  // search text -> Spotify's searchV2 object
  std::set<std::string> expected;              // video ids; empty when no result is the recording
};

std::vector<LabelledTrack> loadLabelledSet();
// The held-out sets, in the services' answer shapes, each written apart
// from the finder: the first two, since tuned on, and the blind one, which
// only measures. Empty while the set is not in the tree.
enum class HeldOut { first, unseen, blind };
std::vector<LabelledTrack> loadHeldOutSet(HeldOut which);

// Search answers in the sites' own renderer shapes, from the set's short
// result records.
Json musicSearchAnswer(const Json& results);
Json videoSearchAnswer(const Json& results);

}  // namespace sondrel::finder::testing
