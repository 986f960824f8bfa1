#pragma once
// The labelled matching set (tests/fixtures/matching/labelled_set.json):
// catalogue tracks, the answers the two video sites give to the finder's
// searches, and which videos hold each track's recording.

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
  Json musicAnswer;                           // YouTube Music's answer to the first search
  Json videoAnswer;                           // YouTube's answer to the artist-and-title search
  Json titleOnlyAnswer;                       // YouTube's answer to the title-alone search
  std::map<std::string, std::string> titles;  // video id -> title, for reports
  std::map<std::string, std::vector<std::string>> spotifyArtists;  // name -> artist ids
  std::set<std::string> expected;  // video ids; empty when no result is the recording
};

std::vector<LabelledTrack> loadLabelledSet();

// Search answers in the sites' own renderer shapes, from the set's short
// result records.
Json musicSearchAnswer(const Json& results);
Json videoSearchAnswer(const Json& results);

}  // namespace sondrel::finder::testing
